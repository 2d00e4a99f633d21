// One application per history: the lock on the history folder and the hand-over of a second
// start, with the real binary.
#include "cli/cli_fixture.h"
#include "core/error.h"
#include "storage/instance_lock.h"

#include <QThread>

#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varnet::test {

namespace {

// Whether a process that is not ours holds the lock, seen from outside: taking it fails.
bool heldElsewhere(const QString& folder) {
    // The attempt is made from a forked child, so the test process never holds the lock because of
    // this check. Only a clean exit with status 1 (tryAcquire returned nothing) counts as held
    // elsewhere. A child that got the lock exits with 0. A child that ends any other way, for
    // instance on an uncaught Error, also gives false.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(InstanceLock::tryAcquire(folder) ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

// The lock file's path inside a history folder, built from the same name the lock itself uses.
QString lockFile(const QString& folder) {
    return QDir(folder).filePath(InstanceLock::kFileName);
}

// lstat looks at the entry itself, so a symbolic link to a regular file does not count as a plain
// file here.
bool isPlainFile(const QString& path) {
    struct stat entry {};
    return ::lstat(QFile::encodeName(path).constData(), &entry) == 0 && S_ISREG(entry.st_mode);
}

// On failure the ASSERT returns only from this helper, and the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as empty bytes, so a comparison with expected contents fails
// instead of crashing.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class InstanceLockTest : public CliTest {};

// startApp returns only once the application answers on the bus, so the lock is already taken when
// it is checked from outside.
TEST_F(InstanceLockTest, FirstStartTakesTheLockAndASecondHandsOverToIt) {
    QProcess& app = startApp();
    EXPECT_TRUE(heldElsewhere(supportDirectory()));

    // Started with the fixture's environment, the second start meets the held lock and must hand
    // over to the first, then end with status 0.
    auto second = startPlain();
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0) << second->readAll().toStdString();
    // The running one was asked to show its panel, and is still the only one.
    EXPECT_TRUE(waitUntil([&] { return appLog().contains("activated over the session bus"); }));
    EXPECT_EQ(app.state(), QProcess::Running);
}

// SIGKILL gives the holder no chance to clean up, so the lock file is left on disk. The next start
// succeeding shows that the file's presence alone does not count as a held lock.
TEST_F(InstanceLockTest, LockOfAKilledHolderDoesNotBlockTheNextStart) {
    prepareHistory({text("kept across the crash")});
    QProcess& first = startApp();
    ::kill(pid_t(first.processId()), SIGKILL);
    first.waitForFinished(10000);
    ASSERT_TRUE(QFile::exists(QDir(supportDirectory()).filePath(InstanceLock::kFileName)));

    QProcess& next = startApp();
    EXPECT_EQ(next.state(), QProcess::Running);
    EXPECT_TRUE(heldElsewhere(supportDirectory()));
    // The item written before the crash must still be listed, so the history survived both the
    // kill and the restart.
    const Result listed = varnet({"list", "--json"});
    EXPECT_TRUE(listed.out.contains("kept across the crash"));
}

// Neither start is waited for, so both race for the lock at once.
TEST_F(InstanceLockTest, TwoSimultaneousStartsEndWithExactlyOneRunning) {
    auto a = startPlain();
    auto b = startPlain();
    // One of them hands over and ends with success; the other keeps running.
    QProcess* ended = nullptr;
    // Whichever process is first seen stopped is taken as the one that handed over. The waiting
    // loop allows up to 40000 ms because two full starts may be needed.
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
    // A short pause gives a survivor that ends late the chance to show it before it is checked.
    QThread::msleep(500);
    EXPECT_EQ(running->state(), QProcess::Running);
    EXPECT_TRUE(heldElsewhere(supportDirectory()));
    // The survivor came from startPlain, so the test ends it itself.
    running->terminate();
    EXPECT_TRUE(running->waitForFinished(10000));
}

TEST_F(InstanceLockTest, SecondStartThatCannotReachTheHolderSaysSoAndLeavesTheHistory) {
    // The holder here is a process on no bus at all (as on another display's session).
    QDir().mkpath(supportDirectory());
    // The test process itself holds the lock for the rest of the test, and this process is on no
    // bus the started program can reach.
    const auto lock = InstanceLock::tryAcquire(supportDirectory());
    ASSERT_TRUE(lock);
    QProcessEnvironment noBus;
    // A bus address that leads nowhere, so the second start cannot ask the holder to show its
    // panel.
    noBus.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    const Result second = varnet({}, {}, noBus);
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.contains("already running")) << second.err.toStdString();
    // No database file means the refused start stopped before opening or creating the history.
    EXPECT_FALSE(QFile::exists(databasePath()));
}

TEST(InstanceLock, IsExclusiveWithinOneProcessToo) {
    QTemporaryDir dir;
    auto first = InstanceLock::tryAcquire(dir.path());
    ASSERT_TRUE(first);
    EXPECT_FALSE(InstanceLock::tryAcquire(dir.path()));
    // Releasing the first lock makes the folder free again within the same process.
    first.reset();
    EXPECT_TRUE(InstanceLock::tryAcquire(dir.path()));
}

TEST(InstanceLock, FolderThatCannotHoldTheLockFileIsAnError) {
    QTemporaryDir dir;
    // A folder that does not exist is an Error, not an empty result. This keeps "cannot be taken
    // at all" apart from "held by someone".
    EXPECT_THROW(InstanceLock::tryAcquire(dir.filePath("missing/folder")), Error);
}

TEST(InstanceLock, WhatStandsInThePlaceOfTheLockFileIsReplacedOrTheLockRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Outside the history folder, where links point: never changed by taking the lock.
    const QString elsewhere = dir.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere + "/folder"));
    writeFile(elsewhere + "/file", "someone else's");

    // Each case builds one kind of entry at the lock file's path and says whether taking the lock
    // must replace it or refuse.
    const struct {
        const char* name;
        std::function<void(const QString& entry)> make;
        const char* refusal; // empty: the entry is replaced and the lock taken
    } cases[] = {
        {"dangling link", [&](const QString& entry) { QFile::link(elsewhere + "/missing", entry); },
         ""},
        {"link to a file", [&](const QString& entry) { QFile::link(elsewhere + "/file", entry); },
         ""},
        {"link to a folder",
         [&](const QString& entry) { QFile::link(elsewhere + "/folder", entry); }, ""},
        {"empty folder", [](const QString& entry) { QDir().mkdir(entry); }, ""},
        {"pipe", [](const QString& entry) { ::mkfifo(QFile::encodeName(entry).constData(), 0600); },
         ""},
        {"folder with a file in it",
         [](const QString& entry) {
             QDir().mkdir(entry);
             writeFile(entry + "/notes.txt", "kept");
         },
         "A folder with files in it stands where the lock file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own named after it, e.g. "link to a file" becomes
        // "link-to-a-file".
        const QString folder = dir.filePath(QString::fromLatin1(c.name).replace(' ', '-'));
        ASSERT_TRUE(QDir().mkpath(folder));
        c.make(lockFile(folder));
        // A non-empty refusal text marks a case that must throw; its description must start with
        // that text and name the lock file's path.
        if (*c.refusal) {
            try {
                InstanceLock::tryAcquire(folder);
                ADD_FAILURE() << "the lock was taken";
            } catch (const Error& error) {
                EXPECT_TRUE(error.description().startsWith(QLatin1String(c.refusal)))
                    << error.what();
                EXPECT_TRUE(error.description().contains(lockFile(folder))) << error.what();
            }
            // A refused lock leaves the folder in the way, and the file inside it, as they were.
            EXPECT_EQ(readFile(lockFile(folder) + "/notes.txt"), "kept");
            continue;
        }
        // Every other entry must have been replaced by a regular file that a forked process can no
        // longer lock.
        const auto lock = InstanceLock::tryAcquire(folder);
        ASSERT_TRUE(lock);
        EXPECT_TRUE(isPlainFile(lockFile(folder)));
        EXPECT_TRUE(heldElsewhere(folder)) << "a lock that locks nothing";
    }
    // The dangling link's target was never created, so making the lock file did not follow the
    // link.
    EXPECT_FALSE(QFileInfo::exists(elsewhere + "/missing"));
    EXPECT_EQ(readFile(elsewhere + "/file"), "someone else's");
    EXPECT_TRUE(QFileInfo(elsewhere + "/folder").isDir());

    // A file where the history folder should be: no lock file can be made at all.
    writeFile(dir.filePath("not-a-folder"), "");
    // A regular file stands where the folder should be, so the lock file cannot be created inside
    // it.
    EXPECT_THROW(InstanceLock::tryAcquire(dir.filePath("not-a-folder")), Error);
}

TEST_F(InstanceLockTest, ABrokenLinkInItsPlaceIsReplacedAndASecondStartStillHandsOver) {
    QDir().mkpath(supportDirectory());
    // A dangling link into the data home stands where the lock file goes before the application
    // first starts.
    ASSERT_TRUE(QFile::link(dataHome() + "/nowhere", lockFile(supportDirectory())));
    QProcess& app = startApp();
    EXPECT_TRUE(heldElsewhere(supportDirectory()));
    EXPECT_TRUE(isPlainFile(lockFile(supportDirectory())));

    auto second = startPlain();
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitCode(), 0) << second->readAll().toStdString();
    EXPECT_EQ(app.state(), QProcess::Running);
    // Replacing the link must not have created the file it pointed at.
    EXPECT_FALSE(QFileInfo::exists(dataHome() + "/nowhere"));
}

TEST_F(InstanceLockTest, ALockThatCannotBeHadStopsEveryStartWithTheAlert) {
    // A folder holding a file stands at the lock file's path, which makes the lock impossible to
    // take.
    const QString blocker = lockFile(supportDirectory());
    QDir().mkpath(blocker);
    writeFile(blocker + "/notes.txt", "kept");
    auto first = startPlain();
    auto second = startPlain();
    // Each start's output is gathered until it reports the failure or ends, whichever comes first.
    for (QProcess* start : {first.get(), second.get()}) {
        QByteArray log;
        ASSERT_TRUE(waitUntil([&] {
            log += start->readAll();
            return log.contains("failed to start: ") || start->state() == QProcess::NotRunning;
        })) << log.toStdString();
        EXPECT_TRUE(log.contains("failed to start: A folder with files in it stands where the "
                                 "lock file " +
                                 blocker.toUtf8()))
            << log.toStdString();
        // The alert waits for the user, and nothing runs behind it.
        EXPECT_EQ(start->state(), QProcess::Running) << "no alert";
        // These log lines would mean the start took the bus name or finished launching despite the
        // failed lock.
        EXPECT_FALSE(log.contains("session bus name")) << log.toStdString();
        EXPECT_FALSE(log.contains("launch finished")) << log.toStdString();
    }
    // Neither start may have gone on to create the history database.
    EXPECT_FALSE(QFileInfo::exists(databasePath())) << "a start went on to open the history";
    EXPECT_EQ(readFile(blocker + "/notes.txt"), "kept");
}

} // namespace varnet::test
