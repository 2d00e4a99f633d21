// One application per history: the lock on the history folder and the hand-over of a second
// start, with the real binary.
#include "cli/cli_fixture.h"
#include "core/error.h"
#include "storage/instance_lock.h"

#include <QThread>

#include <QDir>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace varnet::test {

namespace {

// Whether a process that is not ours holds the lock, seen from outside: taking it fails.
bool heldElsewhere(const QString& folder) {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(InstanceLock::tryAcquire(folder) ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

} // namespace

class InstanceLockTest : public CliTest {};

TEST_F(InstanceLockTest, FirstStartTakesTheLockAndASecondHandsOverToIt) {
    QProcess& app = startApp();
    EXPECT_TRUE(heldElsewhere(supportDirectory()));

    auto second = startPlain();
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0) << second->readAll().toStdString();
    // The running one was asked to show its panel, and is still the only one.
    EXPECT_TRUE(waitUntil([&] { return appLog().contains("activated over the session bus"); }));
    EXPECT_EQ(app.state(), QProcess::Running);
}

TEST_F(InstanceLockTest, LockOfAKilledHolderDoesNotBlockTheNextStart) {
    prepareHistory({text("kept across the crash")});
    QProcess& first = startApp();
    ::kill(pid_t(first.processId()), SIGKILL);
    first.waitForFinished(10000);
    ASSERT_TRUE(QFile::exists(QDir(supportDirectory()).filePath(InstanceLock::kFileName)));

    QProcess& next = startApp();
    EXPECT_EQ(next.state(), QProcess::Running);
    EXPECT_TRUE(heldElsewhere(supportDirectory()));
    const Result listed = varnet({"list", "--json"});
    EXPECT_TRUE(listed.out.contains("kept across the crash"));
}

TEST_F(InstanceLockTest, TwoSimultaneousStartsEndWithExactlyOneRunning) {
    auto a = startPlain();
    auto b = startPlain();
    // One of them hands over and ends with success; the other keeps running.
    QProcess* ended = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            if (a->state() == QProcess::NotRunning)
                ended = a.get();
            else if (b->state() == QProcess::NotRunning)
                ended = b.get();
            return ended != nullptr;
        },
        40000));
    EXPECT_EQ(ended->exitCode(), 0) << ended->readAll().toStdString();
    QProcess* running = ended == a.get() ? b.get() : a.get();
    QThread::msleep(500);
    EXPECT_EQ(running->state(), QProcess::Running);
    EXPECT_TRUE(heldElsewhere(supportDirectory()));
    running->terminate();
    EXPECT_TRUE(running->waitForFinished(10000));
}

TEST_F(InstanceLockTest, SecondStartThatCannotReachTheHolderSaysSoAndLeavesTheHistory) {
    // The holder here is a process on no bus at all (as on another display's session).
    QDir().mkpath(supportDirectory());
    const auto lock = InstanceLock::tryAcquire(supportDirectory());
    ASSERT_TRUE(lock);
    QProcessEnvironment noBus;
    noBus.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    const Result second = varnet({}, {}, noBus);
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.contains("already running")) << second.err.toStdString();
    EXPECT_FALSE(QFile::exists(databasePath()));
}

TEST(InstanceLock, IsExclusiveWithinOneProcessToo) {
    QTemporaryDir dir;
    auto first = InstanceLock::tryAcquire(dir.path());
    ASSERT_TRUE(first);
    EXPECT_FALSE(InstanceLock::tryAcquire(dir.path()));
    first.reset();
    EXPECT_TRUE(InstanceLock::tryAcquire(dir.path()));
}

TEST(InstanceLock, FolderThatCannotHoldTheLockFileIsAnError) {
    QTemporaryDir dir;
    EXPECT_THROW(InstanceLock::tryAcquire(dir.filePath("missing/folder")), Error);
}

} // namespace varnet::test
