/*
 * Checks crash reporting end to end. The test kills a running application with SIGSEGV and expects
 * one .crash file left in Reports/pending. It then launches again and expects the second run to
 * log the crash and show the report window. The record must also be moved into Reports/crashes as
 * JSON that names the signal and holds frames, leaving pending empty.
 */
#include "desktop/desktop_test.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>

namespace varnet::test {
namespace {

class ReportsEndToEnd : public DesktopTest {
protected:
    QDir reportsFolder() const {
        // Reports live under the test's own data home, so every test starts with no earlier
        // reports.
        return QDir(dataHome() + QStringLiteral("/org.varnet.Varnet/Reports"));
    }
};

TEST_F(ReportsEndToEnd, ACrashIsOfferedAtTheNextLaunch) {
    launch();
    ASSERT_FALSE(HasFatalFailure());
    // The message is expected to be absent, so a short 200 ms wait is enough to show it does not
    // come.
    EXPECT_FALSE(waitForLog(QStringLiteral("crash found"), 200)) << "a fresh home has no crash";

    // A fatal signal from outside stands in for a fault of the application's own.
    ASSERT_EQ(::kill(pid_t(app().processId()), SIGSEGV), 0);
    waitForAppExit(10000);
    // CrashExit together with the signal number as exit code shows the process died of the signal
    // itself rather than exiting through a handler's normal return.
    EXPECT_EQ(app().exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(app().exitCode(), SIGSEGV) << "it still dies of the signal";
    EXPECT_EQ(QDir(reportsFolder().filePath(QStringLiteral("pending")))
                  .entryList({QStringLiteral("*.crash")}, QDir::Files)
                  .size(),
              1);

    launch();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitForLog(QStringLiteral("crash found"), 10000));
    EXPECT_TRUE(waitForLog(QStringLiteral("report window shown with crash on "), 5000));

    const QDir crashes(reportsFolder().filePath(QStringLiteral("crashes")));
    const QStringList stored = crashes.entryList({QStringLiteral("*.json")}, QDir::Files);
    ASSERT_EQ(stored.size(), 1);
    QFile file(crashes.filePath(stored.front()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject crash = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(crash.value(QStringLiteral("signal")).toString(), QStringLiteral("SIGSEGV"));
    EXPECT_FALSE(crash.value(QStringLiteral("frames")).toArray().isEmpty());
    // An empty pending folder shows the second launch took the crash in instead of leaving it for
    // a later one.
    EXPECT_TRUE(QDir(reportsFolder().filePath(QStringLiteral("pending"))).isEmpty());
    EXPECT_EQ(terminateApp(), 0);
}

} // namespace
} // namespace varnet::test
