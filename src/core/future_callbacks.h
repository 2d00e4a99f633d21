#pragma once

#include "core/error_description.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// Continuing a future on the thread of a context object (the main thread for every model), with
// a failure as its readable description. Nothing runs once the context is gone.
//
// These never attach a continuation with QFuture::then to a future that another thread finishes:
// Qt 6.4 runs such a continuation twice when it is attached just as the other thread finishes
// the future (once where it is attached, and again from the finishing thread, then with the
// promise it already gave away). A watcher hears of the finish exactly once.
namespace varnet::futureCallbacks {

// Calls done(future) once the future has finished (with a result, a failure or cancelled).
// Call it on the context's thread.
template <typename T, typename Done>
void whenFinished(QFuture<T> future, QObject* context, Done done) {
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, done = std::move(done)]() mutable {
                         // done may delete the context, and the watcher with it.
                         watcher->setParent(nullptr);
                         watcher->deleteLater();
                         watcher->disconnect();
                         done(watcher->future());
                     });
    watcher->setFuture(std::move(future));
}

// success(result) (or success() for a future of void) when the future has a result,
// failure(description) when it failed or was cancelled; exactly one of them runs, once.
template <typename T, typename Success, typename Failure>
void onMain(QFuture<T> future, QObject* context, Success success, Failure failure) {
    whenFinished(
        std::move(future), context,
        [success = std::move(success), failure = std::move(failure)](QFuture<T> done) mutable {
            std::optional<QString> error;
            std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
            // Only the future's own failure goes to failure, never one of success.
            try {
                done.waitForFinished(); // throws the failure the future carries
                if constexpr (std::is_void_v<T>) {
                    if (done.isCanceled())
                        error = QStringLiteral("The operation was cancelled.");
                } else {
                    if (done.resultCount() > 0)
                        value.emplace(done.takeResult());
                    else
                        error = QStringLiteral("The operation was cancelled.");
                }
            } catch (...) {
                error = errorDescription::of(std::current_exception());
            }
            if (error)
                return failure(*error);
            if constexpr (std::is_void_v<T>)
                success();
            else
                success(std::move(*value));
        });
}

} // namespace varnet::futureCallbacks
