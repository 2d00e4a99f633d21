/*
 * Gives each CLI test a throwaway home with data, config, runtime and cache folders, its own
 * session bus from a dbus-daemon child and, on request, an Xvfb display. environment() points
 * every launched varnet at these, away from the tester's own session. Tests seed the history
 * database directly through HistoryStore, then run the binary with piped input, on a
 * pseudo-terminal, or as the long-running app waited on until it takes its bus name. TearDown
 * stops the app, prints its log when the test failed, and stops the bus and display.
 */
#include "cli/cli_fixture.h"

#include "core/pasteboard_types.h"
#include "storage/blob_store.h"
#include "storage/history_store.h"
#include "support/virtual_display.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace varnet::test {

void CliTest::SetUp() {
    ASSERT_TRUE(m_home.isValid());
    for (const char* folder : {"data", "config", "runtime", "cache"})
        QDir(m_home.path()).mkpath(QString::fromLatin1(folder));
    // Owner-only access, as the XDG base directory rules require of XDG_RUNTIME_DIR.
    QFile::setPermissions(m_home.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A private session bus, as dbus-run-session makes one, for this test alone.
    m_bus = std::make_unique<QProcess>();
    // --print-address=1 writes the bus address to standard output, whose first line is then read.
    m_bus->start(QStringLiteral("dbus-daemon"),
                 {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    ASSERT_TRUE(m_bus->waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return m_bus->canReadLine(); }, 10000))
        << m_bus->readAllStandardError().toStdString();
    m_busAddress = QString::fromUtf8(m_bus->readLine()).trimmed();
    ASSERT_FALSE(m_busAddress.isEmpty());
}

void CliTest::TearDown() {
    // Terminate first, kill after ten seconds, then wait again so the process has ended before its
    // log is read.
    if (m_app && m_app->state() != QProcess::NotRunning) {
        m_app->terminate();
        if (!m_app->waitForFinished(10000))
            m_app->kill();
        m_app->waitForFinished(3000);
    }
    if (HasFailure() && m_app)
        std::cerr << "--- varnet log ---\n" << appLog().toStdString() << "\n";
    // Either may be absent: Xvfb exists only after useVirtualDisplay.
    for (QProcess* process : {m_bus.get(), m_xvfb.get()}) {
        if (!process)
            continue;
        process->terminate();
        process->waitForFinished(3000);
    }
}

void CliTest::useVirtualDisplay() {
    m_xvfb = std::make_unique<QProcess>();
    // startXvfb answers with the display name, empty when it failed.
    m_display = startXvfb(*m_xvfb);
    ASSERT_FALSE(m_display.isEmpty()) << "Xvfb did not start";
}

QString CliTest::supportDirectory() const {
    return QDir(dataHome()).filePath(QStringLiteral("org.varnet.Varnet"));
}

QString CliTest::databasePath() const {
    return QDir(supportDirectory()).filePath(QStringLiteral("history.sqlite"));
}

QProcessEnvironment CliTest::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without this a tester's Wayland session would steer the application's choice of platform.
    env.remove("WAYLAND_DISPLAY");
    // What a command writes to standard error is checked; nobody's log settings count here.
    env.remove("QT_LOGGING_RULES");
    // No virtual display means the offscreen platform; with one, xcb on that display.
    if (m_display.isEmpty()) {
        env.remove("DISPLAY");
        env.insert("QT_QPA_PLATFORM", "offscreen");
    } else {
        env.insert("DISPLAY", m_display);
        env.insert("QT_QPA_PLATFORM", "xcb");
    }
    env.insert("HOME", m_home.path());
    env.insert("XDG_DATA_HOME", dataHome());
    env.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
    env.insert("XDG_CACHE_HOME", m_home.filePath("cache"));
    env.insert("XDG_RUNTIME_DIR", m_home.filePath("runtime"));
    env.insert("DBUS_SESSION_BUS_ADDRESS", m_busAddress);
    env.insert("VARNET_INFO", VARNET_INFO_FILE);
    return env;
}

std::vector<int64_t> CliTest::prepareHistory(const std::vector<PasteboardSnapshot>& snapshots) {
    QDir().mkpath(supportDirectory());
    BlobStore blobs(QDir(supportDirectory()).filePath(QStringLiteral("blobs")));
    HistoryStore store(databasePath(), blobs);
    std::vector<int64_t> ids;
    // A second apart, so that their order is their age.
    QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-qint64(snapshots.size()) - 60);
    // Taken by value, so capturedAt is set on a copy and the caller's snapshots stay as they were.
    for (PasteboardSnapshot snapshot : snapshots) {
        snapshot.capturedAt = at = at.addSecs(1);
        // Ids come back in the order the snapshots were given.
        ids.push_back(store.ingestSync(snapshot).itemId);
    }
    return ids;
}

PasteboardSnapshot CliTest::text(const QString& text) {
    PasteboardSnapshot snapshot;
    snapshot.assets = {{pasteboardType::string, text.toUtf8()}};
    snapshot.sourceBundleID = QStringLiteral("org.example.Editor");
    return snapshot;
}

// The width and height are not used.
PasteboardSnapshot CliTest::image(const QByteArray& png, int, int) {
    PasteboardSnapshot snapshot;
    snapshot.assets = {{pasteboardType::png, png}};
    snapshot.sourceBundleID = QStringLiteral("org.example.Paint");
    return snapshot;
}

CliTest::Result CliTest::varnet(const QStringList& arguments, const QByteArray& input,
                                const QProcessEnvironment& extra) const {
    QProcess process;
    QProcessEnvironment env = environment();
    // Extra variables override base ones of the same name.
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VARNET_BINARY), arguments);
    Result result;
    if (!process.waitForStarted(10000))
        return result;
    process.write(input);
    // Closing standard input lets a command that reads it see the end.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    // A crash or kill reports −1 rather than any exit code.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

CliTest::Result CliTest::varnetOnTerminal(const QStringList& arguments) const {
    Result result;
    int terminal = -1;
    int side = -1;
    // terminal is the controlling side read here; side becomes the child's standard output.
    if (::openpty(&terminal, &side, nullptr, nullptr, nullptr) != 0)
        return result;
    // Raw mode turns off output processing, so bytes arrive as written, with no newline turned
    // into carriage return plus newline.
    termios mode{};
    ::tcgetattr(side, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(side, TCSANOW, &mode);
    // Neither end leaks into the child; dup2 makes a new descriptor without close-on-exec, so only
    // the stdout copy survives the exec.
    for (const int fd : {terminal, side})
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(terminal, F_SETFL, ::fcntl(terminal, F_GETFL) | O_NONBLOCK);

    QProcess process;
    process.setProcessEnvironment(environment());
    // Only standard output is the terminal; standard error still goes through QProcess and is read
    // at the end.
    process.setChildProcessModifier([side] { ::dup2(side, STDOUT_FILENO); });
    process.start(QStringLiteral(VARNET_BINARY), arguments);
    const bool started = process.waitForStarted(10000);
    ::close(side);
    process.closeWriteChannel();
    const auto drain = [&] {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(terminal, buffer, sizeof buffer)) > 0)
            result.out.append(buffer, n);
    };
    // Read as it comes: a terminal holds only a little of what is written to it.
    const bool finished = started && waitUntil(
                                         [&] {
                                             drain();
                                             return process.waitForFinished(10);
                                         },
                                         60000);
    // Picks up whatever was written just before the exit.
    drain();
    ::close(terminal);
    if (!finished) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.err = process.readAllStandardError();
    return result;
}

QProcess& CliTest::startApp() {
    m_app = startPlain();
    m_appLog.clear();
    // Reads until the bus name is taken or the process has ended; the check below tells the two
    // apart.
    const bool answering = waitUntil([&] {
        m_appLog += m_app->readAll();
        return m_appLog.contains("session bus name org.varnet.Varnet taken") ||
               m_app->state() == QProcess::NotRunning;
    });
    EXPECT_TRUE(answering && m_app->state() == QProcess::Running) << appLog().toStdString();
    return *m_app;
}

std::unique_ptr<QProcess> CliTest::startPlain() const {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = environment();
    // Info lines are switched on so the bus-name line appears, and both channels are merged so
    // readAll returns the whole log.
    env.insert("QT_LOGGING_RULES", "org.varnet.Varnet.*.info=true");
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(QStringLiteral(VARNET_BINARY), {});
    process->waitForStarted(10000);
    return process;
}

QString CliTest::appLog() {
    // Unread output is appended, so repeated calls keep the earlier lines.
    if (m_app)
        m_appLog += m_app->readAll();
    return QString::fromUtf8(m_appLog);
}

bool CliTest::waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    return test::waitUntil(condition, timeoutMs);
}

} // namespace varnet::test
