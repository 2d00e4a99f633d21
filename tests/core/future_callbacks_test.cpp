/*
 * Tests the helpers that deliver a future's outcome to a context object: onMain passes either a
 * result or an error message to one of two callbacks, and whenFinished passes the finished future
 * itself. The cases cover a finish that interleaves with attaching, two hundred finishes racing
 * onMain from worker threads, and a context destroyed before the finish. Each case expects at most
 * one delivery per future, on the context's thread. Deliveries are checked only after drainEvents
 * has processed the queued events.
 */
#include "core/error.h"
#include "core/future_callbacks.h"

#include <QCoreApplication>
#include <QFutureInterface>
#include <QObject>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace varnet {
namespace {

using futureCallbacks::onMain;
using futureCallbacks::whenFinished;

// Runs several passes of the event loop so that callbacks queued to the context's thread are
// delivered before the checks. A single pass could miss events posted while it runs.
void drainEvents() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Finishes a future in the two steps a store thread takes: it marks the future finished, then
// runs the continuation it finds attached.
template <typename T> class TwoStepPromise : public QFutureInterface<T> {
public:
    void markFinished() { QFutureInterfaceBase::reportFinished(); }
    // The this-> is required because runContinuation lives in a dependent base class.
    void runAttached() { this->runContinuation(); }
};

// Every delivery is appended, so a duplicate shows up as a second element instead of being hidden.
struct Calls {
    std::vector<int> results;
    std::vector<QString> failures;
};

// The main thread can continue a future between the two steps of its finish, when the store
// thread is preempted right there. That interleaving is played here step by step.
TEST(FutureCallbacksTest, AFutureFinishedElsewhereJustAsItIsContinuedContinuesOnce) {
    QObject context;
    Calls calls;
    int finishedCalls = 0;

    TwoStepPromise<int> value;
    value.reportStarted();
    // The result is stored before the finish, so the value callback should receive 7.
    value.reportResult(7);
    TwoStepPromise<void> done;
    done.reportStarted();

    // The store thread has marked both finished...
    value.markFinished();
    done.markFinished();
    // ...when the main thread continues them...
    onMain(
        value.future(), &context, [&](int result) { calls.results.push_back(result); },
        [&](const QString& error) { calls.failures.push_back(error); });
    whenFinished(done.future(), &context, [&](QFuture<void>) { ++finishedCalls; });
    // ...and then the store thread runs what it found attached.
    value.runAttached();
    done.runAttached();
    drainEvents();

    // Exactly one delivery each: a single 7, no failure, and one whenFinished call.
    EXPECT_EQ(calls.results, std::vector<int>{7});
    EXPECT_TRUE(calls.failures.empty());
    EXPECT_EQ(finishedCalls, 1);
}

TEST(FutureCallbacksTest, ResultsAndFailuresFromAnotherThreadReachTheContextOnce) {
    struct Case {
        const char* name;
        bool fails;
    };
    for (const Case& c : {Case{"result", false}, Case{"failure", true}}) {
        SCOPED_TRACE(c.name);
        QObject context;
        Calls calls;
        QThread* const mainThread = QThread::currentThread();
        std::vector<QThread*> threads;
        // Many iterations widen the chance that a worker finishes before, during or after onMain
        // attaches.
        const int kFutures = 200;
        for (int i = 0; i < kFutures; ++i) {
            auto promise = std::make_shared<QFutureInterface<int>>();
            promise->reportStarted();
            // The promise is captured by shared_ptr, so the worker keeps it alive whatever happens
            // to the loop's copy.
            std::unique_ptr<QThread> finisher(QThread::create([promise, i, fails = c.fails] {
                if (fails)
                    promise->reportException(
                        std::make_exception_ptr(Error(QStringLiteral("no database"))));
                else
                    promise->reportResult(i);
                promise->reportFinished();
            }));
            finisher->start();
            // Attached after start, so this call races the worker's finish.
            onMain(
                promise->future(), &context,
                [&](int result) {
                    threads.push_back(QThread::currentThread());
                    calls.results.push_back(result);
                },
                [&](const QString& error) {
                    threads.push_back(QThread::currentThread());
                    calls.failures.push_back(error);
                });
            // Joins the worker before the unique_ptr deletes it at the end of the iteration, since
            // deleting a running QThread is not allowed.
            finisher->wait();
        }
        drainEvents();

        EXPECT_EQ(threads.size(), size_t(kFutures));
        // The callbacks append to unsynchronised vectors, so every one must run on the main
        // thread, which is the context's thread here.
        for (QThread* thread : threads)
            ASSERT_EQ(thread, mainThread);
        if (c.fails) {
            EXPECT_TRUE(calls.results.empty());
            ASSERT_EQ(calls.failures.size(), size_t(kFutures));
            EXPECT_EQ(calls.failures.front(), QStringLiteral("no database"));
        } else {
            EXPECT_TRUE(calls.failures.empty());
            std::vector<int> expected(kFutures);
            for (int i = 0; i < kFutures; ++i)
                expected[size_t(i)] = i;
            // Results arrive in the order the futures were created, 0 through 199.
            EXPECT_EQ(calls.results, expected);
        }
    }
}

TEST(FutureCallbacksTest, NothingRunsOnceTheContextIsGone) {
    int calls = 0;
    QFutureInterface<int> promise;
    promise.reportStarted();
    {
        // The context is destroyed at the closing brace, before the promise reports its result.
        QObject context;
        onMain(
            promise.future(), &context, [&](int) { ++calls; }, [&](const QString&) { ++calls; });
        whenFinished(promise.future(), &context, [&](QFuture<int>) { ++calls; });
    }
    promise.reportResult(1);
    promise.reportFinished();
    drainEvents();
    // Neither onMain nor whenFinished may fire once its context is destroyed.
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace varnet
