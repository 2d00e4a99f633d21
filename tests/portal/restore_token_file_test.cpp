#include "platform/linux/restore_token_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace varnet {
namespace {

using namespace std::chrono_literals;

const QString kToken = QStringLiteral("6c1b2f1e-9a4d-4c55-b3a1-0d5e7f0a9b21");

struct Read {
    QString token;
    // The read sat waiting on the pipe until the test opened the pipe's other end.
    bool waitedOnThePipe = false;
};

// Reads on a thread of its own, so that a read stuck on a pipe ends the test case instead of
// the test program: after a generous while the pipe is opened for writing, which lets the read
// go on, and the case is reported as failed.
Read readGuarded(const QString& path, const QString& pipe) {
    std::promise<QString> result;
    std::future<QString> done = result.get_future();
    std::thread reader([&] { result.set_value(restoreTokenFile::read(path)); });
    Read read;
    if (done.wait_for(30s) != std::future_status::ready) {
        read.waitedOnThePipe = true;
        const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    reader.join();
    read.token = done.get();
    return read;
}

TEST(RestoreTokenFile, OnlyASmallRegularFileIsReadAndNothingElseHoldsTheReadUp) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString tokenFile = dir.filePath("token");
    ASSERT_TRUE(restoreTokenFile::write(tokenFile, kToken));
    {
        // The token, then enough blank lines to make a file far larger than a token's.
        QFile huge(dir.filePath("huge"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        huge.write(kToken.toUtf8() + '\n');
        huge.write(QByteArray(8 * 1024 * 1024, '\n'));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    ASSERT_TRUE(QFile::link(pipe, dir.filePath("link-to-pipe")));
    ASSERT_TRUE(QFile::link(tokenFile, dir.filePath("link-to-token")));

    const struct {
        const char* name;
        QString expected;
    } cases[] = {
        {"token", kToken}, {"pipe", {}},   {"link-to-pipe", {}}, {"link-to-token", {}},
        {"huge", {}},      {"folder", {}}, {"missing", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Read read = readGuarded(dir.filePath(c.name), pipe);
        EXPECT_FALSE(read.waitedOnThePipe);
        EXPECT_EQ(read.token.toStdString(), c.expected.toStdString());
    }
    // What the read was given is left as it was.
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(restoreTokenFile::read(tokenFile), kToken);
}

} // namespace
} // namespace varnet
