/*
 * Implements the DesktopTest fixture. SetUp creates the XDG folders under the temporary home,
 * starts Xvfb and then openbox, and waits until openbox has claimed the root window. TearDown
 * stops the app, any clients, openbox and Xvfb, in that order. Every child is started through
 * startChild with environment(), so each one sees the test's display and home. The app's merged
 * output is gathered in m_pendingLog and split into whole lines in m_log by readLog, which
 * waitForLog, logLines and waitForAppExit call before they read the log. Waiting is done by
 * polling conditions through waitUntil rather than by blocking on one process.
 */
#include "desktop/desktop_test.h"

#include "support/virtual_display.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <csignal>

namespace varnet::test {

namespace {
// Ends a child politely first: terminate sends SIGTERM, and only if the child has not exited after
// 3 s is it killed and waited for up to 3 s more. A null pointer or a process that is not running
// is left alone, so TearDown may call this on anything it holds.
void stop(QProcess* process) {
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(3000)) {
        process->kill();
        process->waitForFinished(3000);
    }
}
} // namespace

void DesktopTest::SetUp() {
    ASSERT_TRUE(m_home.isValid());
    for (const char* folder : {"data", "config", "runtime", "cache"})
        QDir(m_home.path()).mkpath(QString::fromLatin1(folder));
    // The XDG base directory rules ask for a runtime folder that only its owner can access (mode
    // 0700).
    QFile::setPermissions(m_home.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    m_xvfb = std::make_unique<QProcess>();
    // An empty display name counts as failure; the ASSERT then ends SetUp and puts Xvfb's stderr
    // into the message.
    m_display = startXvfb(*m_xvfb, xvfbArguments());
    ASSERT_FALSE(m_display.isEmpty())
        << "Xvfb did not start: " << m_xvfb->readAllStandardError().toStdString();

    // The window manager is ready once it has announced itself on the root window; one that
    // ended early (a busy machine can make it lose its start-up race) is started again.
    m_windowManager = startChild(QStringLiteral("openbox"), {}, environment());
    const bool managed = waitUntil(
        [&] {
            if (m_windowManager->state() == QProcess::NotRunning)
                m_windowManager = startChild(QStringLiteral("openbox"), {}, environment());
            QByteArray out;
            // Only the printed text counts, not the exit code: once openbox has set the property,
            // xprop prints a line containing "window id".
            run(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"}, &out, 2000);
            return out.contains("window id");
        },
        30000);
    ASSERT_TRUE(managed) << "openbox did not start on " << m_display.toStdString() << ": "
                         << m_windowManager->readAllStandardError().toStdString();
}

void DesktopTest::TearDown() {
    // The app gets SIGTERM and 5 s to run its own shutdown; stop then kills it only if it is still
    // running.
    if (m_app && m_app->state() != QProcess::NotRunning) {
        terminateApp(5000);
        stop(m_app.get());
    }
    // The log is printed only for failed tests; logLines also reads any output not yet collected.
    if (HasFailure()) {
        std::cerr << "--- varnet log ---\n";
        for (const QString& line : logLines())
            std::cerr << line.toStdString() << "\n";
    }
    // Clients go first, then the window manager, and the X server last, so nothing that uses the
    // display loses it while still running.
    for (auto& client : m_clients)
        stop(client.get());
    stop(m_windowManager.get());
    stop(m_xvfb.get());
}

QString DesktopTest::supportDirectory() const {
    return QDir(dataHome()).filePath(QStringLiteral("org.varnet.Varnet"));
}

// Starts from the runner's own environment and overrides every location a child might read or
// write, so no child touches the real user's home, settings or cache. WAYLAND_DISPLAY is removed
// and QT_QPA_PLATFORM is forced to xcb, so Qt children use the virtual X display even when the
// runner is in a Wayland session.
QProcessEnvironment DesktopTest::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_display);
    env.insert("HOME", home());
    env.insert("XDG_DATA_HOME", dataHome());
    env.insert("XDG_CONFIG_HOME", configHome());
    env.insert("XDG_CACHE_HOME", m_home.filePath("cache"));
    env.insert("XDG_RUNTIME_DIR", m_home.filePath("runtime"));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("WAYLAND_DISPLAY");
    return env;
}

std::unique_ptr<QProcess> DesktopTest::startChild(const QString& program,
                                                  const QStringList& arguments,
                                                  const QProcessEnvironment& env,
                                                  QProcess::ProcessChannelMode mode) {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(mode);
    process->setProcessEnvironment(env);
    // Qt runs the modifier in the forked child before exec.
    process->setChildProcessModifier(dieWithParent);
    // start is asynchronous and its failure is not checked here; callers that care use
    // waitForStarted or wait for output.
    process->start(program, arguments);
    return process;
}

void DesktopTest::launch(const QProcessEnvironment& extra, bool waitUntilReady) {
    QProcessEnvironment env = environment();
    // This makes Qt write its log messages to stderr, and MergedChannels below folds stderr into
    // the output that readLog parses.
    env.insert("QT_FORCE_STDERR_LOGGING", "1");
    env.insert("VARNET_INFO", QStringLiteral(VARNET_INFO_FILE));
    // Extra variables are applied last, so they override any of the ones set above, DISPLAY
    // included.
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    // The flag is written only when the key is absent, so a value a test stored itself is kept.
    if (noTrayNoticeSeen) {
        QSettings settings(QDir(configHome()).filePath("org.varnet.Varnet/settings.ini"),
                           QSettings::IniFormat);
        if (!settings.contains("trayHelpShown"))
            settings.setValue("trayHelpShown", true);
    }
    m_app = startChild(QStringLiteral(VARNET_BINARY), {}, env, QProcess::MergedChannels);
    // A second launch replaces m_app, but m_log keeps the lines of earlier runs, so tests that
    // launch twice count lines instead of looking for one.
    ASSERT_TRUE(m_app->waitForStarted(5000)) << "varnet did not start";
    if (waitUntilReady)
        ASSERT_TRUE(waitForLog(QStringLiteral("launch finished"), 20000))
            << "varnet did not finish launching";
}

bool DesktopTest::appRunning() const {
    return m_app && m_app->state() == QProcess::Running;
}

void DesktopTest::readLog() {
    if (!m_app)
        return;
    // Output arrives in arbitrary chunks, and a trailing partial line stays in m_pendingLog until
    // its newline comes. Example: reading "ab\ncd" appends "ab" to m_log and keeps "cd".
    m_pendingLog += m_app->readAll();
    qsizetype newline;
    while ((newline = m_pendingLog.indexOf('\n')) >= 0) {
        m_log << QString::fromUtf8(m_pendingLog.left(newline));
        m_pendingLog.remove(0, newline + 1);
    }
}

bool DesktopTest::waitForLog(const QString& text, int timeoutMs) {
    return waitUntil(
        [&] {
            readLog();
            // Searches every line since the first launch, not only new ones, so text logged
            // earlier in the test already satisfies the wait.
            for (const QString& line : m_log)
                if (line.contains(text))
                    return true;
            return false;
        },
        timeoutMs);
}

QStringList DesktopTest::logLines() {
    readLog();
    return m_log;
}

// When the app has already ended, the exit code of that run is returned and no signal is sent;
// when nothing was ever launched, -1 is returned.
int DesktopTest::terminateApp(int timeoutMs) {
    if (!m_app || m_app->state() == QProcess::NotRunning)
        return m_app ? m_app->exitCode() : -1;
    ::kill(static_cast<pid_t>(m_app->processId()), SIGTERM);
    return waitForAppExit(timeoutMs);
}

int DesktopTest::waitForAppExit(int timeoutMs) {
    if (!m_app)
        return -1;
    // Polls instead of calling waitForFinished, so the event loop keeps running while it waits.
    if (!waitUntil([&] { return m_app->state() == QProcess::NotRunning; }, timeoutMs))
        return -1;
    // Collects output written just before the exit, so logLines sees the final lines.
    readLog();
    // A crash or a death by signal gives -1, the same as a time-out, so callers cannot tell these
    // apart.
    return m_app->exitStatus() == QProcess::NormalExit ? m_app->exitCode() : -1;
}

int DesktopTest::run(const QString& program, const QStringList& arguments, QByteArray* output,
                     int timeoutMs, const QByteArray& input) {
    auto process = startChild(program, arguments, environment());
    if (!process->waitForStarted(5000))
        return -1;
    // A null input means nothing is sent. An empty but non-null array still closes stdin, which
    // lets programs that read to end of input finish.
    if (!input.isNull()) {
        process->write(input);
        process->closeWriteChannel();
    }
    // A hung client is ended with stop so it does not outlive the call.
    if (!process->waitForFinished(timeoutMs)) {
        stop(process.get());
        return -1;
    }
    // Only stdout is returned; the child runs with separate channels, so stderr is not mixed in.
    if (output)
        *output = process->readAllStandardOutput();
    return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
}

QProcess* DesktopTest::startClient(const QString& program, const QStringList& arguments) {
    // The fixture owns the client, so TearDown stops it; the returned raw pointer stays valid
    // until then.
    m_clients.push_back(startChild(program, arguments, environment()));
    return m_clients.back().get();
}

bool DesktopTest::waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    return test::waitUntil(condition, timeoutMs);
}

} // namespace varnet::test
