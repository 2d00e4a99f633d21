/*
 * Runs the application shell on the test display and checks how it starts and ends. A normal start
 * creates an owner-only support folder, shows no window, and ends with status 0 on SIGTERM or
 * SIGINT. A data home that is a plain file makes the start fail with an alert titled exactly
 * Varnet. The application stays up until Return or a click on the alert's button makes it quit
 * with a non-zero status.
 */
#include "desktop/desktop_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <filesystem>

using varnet::test::DesktopTest;

namespace {

class ShellTest : public DesktopTest {
protected:
    // The alert is the only window varnet shows at a failed start.
    QString findAlertWindow() {
        QByteArray out;
        // The alert may not be mapped yet, so the search repeats under waitUntil. Only the first
        // window id printed is kept, and an empty string means none turned up.
        waitUntil([&] {
            run("xdotool", {"search", "--onlyvisible", "--name", "^Varnet$"}, &out, 3000);
            return !out.trimmed().isEmpty();
        });
        return QString::fromLatin1(out.trimmed().split('\n').value(0));
    }

    void blockDataHome() {
        // Replacing the data folder with a regular file at the same path makes creating anything
        // below it fail, which is the start failure these tests rely on.
        QDir(dataHome()).removeRecursively();
        QFile blocker(dataHome());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.write("a file where the data folder should be");
    }
};

TEST_F(ShellTest, RunsOnTheDisplayCreatesAPrivateSupportFolderAndEndsOnSigterm) {
    launch();
    // The one-second pause gives a failure at start time the chance to end the process before
    // appRunning is checked.
    QThread::msleep(1000);
    ASSERT_TRUE(appRunning());
    EXPECT_TRUE(QFileInfo(supportDirectory()).isDir());
    // owner_all is read, write and execute for the owner, with no bits for group or others, so any
    // wider mode fails the check.
    EXPECT_EQ(std::filesystem::status(supportDirectory().toStdString()).permissions(),
              std::filesystem::perms::owner_all);
    // A tray application shows no window of its own.
    QByteArray windows;
    run("xdotool", {"search", "--onlyvisible", "--name", "Varnet"}, &windows, 3000);
    EXPECT_TRUE(windows.trimmed().isEmpty()) << windows.toStdString();

    EXPECT_EQ(terminateApp(), 0);
}

TEST_F(ShellTest, SigintEndsTheApplicationThroughItsTeardown) {
    launch();
    ::kill(static_cast<pid_t>(app().processId()), SIGINT);
    EXPECT_EQ(waitForAppExit(), 0);
}

TEST_F(ShellTest, UnusableDataFolderShowsTheAlertAndReturnQuits) {
    blockDataHome();
    launch({}, false);
    ASSERT_TRUE(waitForLog("failed to start: ", 20000));
    // The failure line is already in the log, so 100 ms is enough to show that the launch did not
    // also finish.
    EXPECT_FALSE(waitForLog("launch finished", 100));
    const QString alert = findAlertWindow();
    ASSERT_FALSE(alert.isEmpty()) << "no alert window";
    // The alert waits for the user.
    QThread::msleep(300);
    ASSERT_TRUE(appRunning());
    run("xdotool", {"windowactivate", "--sync", alert}, nullptr, 3000);
    run("xdotool", {"key", "--window", alert, "Return"}, nullptr, 3000);
    const int code = waitForAppExit(10000);
    // -1 is read here as the process still running when the wait ended; a quit after Return must
    // also be a non-zero status.
    EXPECT_NE(code, -1) << "still running after Return";
    EXPECT_NE(code, 0);
    EXPECT_FALSE(QFileInfo(supportDirectory()).exists());
}

TEST_F(ShellTest, UnusableDataFolderAlertQuitsOnAClickOnItsButton) {
    blockDataHome();
    launch({}, false);
    const QString alert = findAlertWindow();
    ASSERT_FALSE(alert.isEmpty()) << "no alert window";
    // The single button sits at the bottom right of the alert.
    QByteArray geometry;
    run("xdotool", {"getwindowgeometry", "--shell", alert}, &geometry, 3000);
    // getwindowgeometry --shell prints KEY=value lines, and only WIDTH and HEIGHT are read. The
    // offsets are relative to the window because mousemove gets --window. For example, a 400 by
    // 120 alert is clicked at 350, 95.
    int width = 0, height = 0;
    for (const QByteArray& line : geometry.split('\n')) {
        if (line.startsWith("WIDTH="))
            width = line.mid(6).toInt();
        if (line.startsWith("HEIGHT="))
            height = line.mid(7).toInt();
    }
    ASSERT_GT(width, 0);
    ASSERT_TRUE(appRunning());
    run("xdotool",
        {"mousemove", "--window", alert, QString::number(width - 50), QString::number(height - 25),
         "click", "1"},
        nullptr, 3000);
    const int code = waitForAppExit(10000);
    EXPECT_NE(code, -1) << "still running after the click";
    EXPECT_NE(code, 0);
}

} // namespace
