/*
 * Tests Reports as a whole. Each showWindow builds a fresh ReportModel and passes it to onPresent,
 * and start sends what waits in the outbox. Static note, error and warning calls made on another
 * thread must reach the shared Reports' diary.
 */
#include "reports/report_model.h"
#include "reports/reports.h"
#include "reports/sender.h"
#include "reports_fixture.h"

#include <thread>

namespace varnet {
namespace {

using test::ReportsFixture;
using test::TempHome;

TEST_F(ReportsFixture, EveryOpeningStartsAFreshModel) {
    Reports reports(config(), folder(), nullptr);
    QList<ReportModel*> presented;
    // Records every model presented, so the test can check that each opening presents the current
    // one.
    reports.onPresent = [&](ReportModel& model) { presented << &model; };
    reports.showWindow();
    ASSERT_NE(reports.model(), nullptr);
    reports.model()->setMessage(QStringLiteral("draft"));
    reports.showWindow();
    ASSERT_EQ(presented.size(), 2);
    EXPECT_EQ(presented.back(), reports.model());
    // The draft is gone because the second opening built a new model.
    EXPECT_EQ(reports.model()->message(), QString());

    // The receipt preview shows a model already in the sent state, with the given reference.
    reports.showReceiptPreview(QStringLiteral("REF-1"));
    EXPECT_EQ(reports.model()->state(), ReportModel::State::sent);
    EXPECT_EQ(reports.model()->reference(), QStringLiteral("REF-1"));
}

TEST_F(ReportsFixture, StartSendsTheWaitingReports) {
    OutgoingReport waiting;
    waiting.fields = {{QStringLiteral("message"), QStringLiteral("from last time")}};
    TempHome::writeFile(QDir(Sender::outbox()).filePath(QStringLiteral("w.json")),
                        waiting.toJson());
    Reports reports(config(), folder(), nullptr);
    // The wait needs both conditions: the outbox empty and a request recorded.
    reports.start();
    ASSERT_TRUE(
        waitUntil([&] { return outboxNames().isEmpty() && !endpoint.requests.isEmpty(); }, 10'000));
    EXPECT_TRUE(endpoint.requests.front().body.contains("from last time"));
}

TEST_F(ReportsFixture, NotesAndErrorsFromAnyThreadReachTheSharedDiary) {
    Reports& shared = Reports::shared();
    shared.diary().startRun();
    // The worker only calls the static entry points; the test waits on the event loop for the
    // results to appear in the shared diary.
    std::thread worker([] {
        Reports::note(QStringLiteral("worker step"));
        Reports::error(QStringLiteral("worker error"));
        Reports::warning(QStringLiteral("worker warning"));
    });
    worker.join();
    ASSERT_TRUE(waitUntil([&] { return shared.diary().lastError().has_value(); }, 5000));
    EXPECT_EQ(shared.diary().steps().back(), QStringLiteral("worker step"));
    EXPECT_EQ(shared.diary().lastError()->text, QStringLiteral("worker error"));
    std::optional<QString> log;
    // Each poll flushes and rereads the log until the warning line appears, then checks the error
    // line in that same text.
    EXPECT_TRUE(waitUntil([&] {
        shared.diary().waitForWrites();
        log = shared.diary().errorLog();
        return log && log->contains(QStringLiteral(" warning worker warning\n"));
    }));
    ASSERT_TRUE(log.has_value());
    EXPECT_TRUE(log->contains(QStringLiteral(" error worker error\n")));
}

} // namespace
} // namespace varnet
