#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace varnet::test {

// Each test gets its own virtual X display (Xvfb with openbox), a temporary HOME with XDG
// folders, and the real varnet binary launched on demand. Everything started is ended in
// TearDown, also when a test fails; the children also die with the test process.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Extra arguments for the test's X server (extensions to leave out, for example).
    virtual QStringList xvfbArguments() const { return {}; }

    QString display() const { return m_display; }
    QString home() const { return m_home.path(); }
    QString dataHome() const { return m_home.filePath(QStringLiteral("data")); }
    QString configHome() const { return m_home.filePath(QStringLiteral("config")); }
    QString supportDirectory() const;
    // The environment every process of the test runs with (display, home, XDG folders).
    QProcessEnvironment environment() const;

    // Starts varnet; with waitUntilReady it waits for "launch finished" (fails the test when
    // that does not come). Unless noTrayNoticeSeen is false, the settings say the one-time
    // window for desktops without a tray was shown already, as the test displays have none.
    void launch(const QProcessEnvironment& extra = {}, bool waitUntilReady = true);
    QProcess& app() { return *m_app; }
    bool noTrayNoticeSeen = true;
    bool appRunning() const;
    // Waits until a log line containing the text appears; true when it did.
    bool waitForLog(const QString& text, int timeoutMs = 10000);
    // Every log line so far.
    QStringList logLines();
    // Sends SIGTERM and waits; the exit code, or -1 when it did not end in time.
    int terminateApp(int timeoutMs = 10000);
    // Waits for the application to end on its own; the exit code, or -1 on time-out.
    int waitForAppExit(int timeoutMs = 10000);

    // Runs a client on the display and waits; returns its exit code (-1 on time-out).
    int run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr,
            int timeoutMs = 10000, const QByteArray& input = {});
    // Starts a long-running client on the display; it is ended in TearDown.
    QProcess* startClient(const QString& program, const QStringList& arguments);

    // Polls a condition while the event loop runs; true when it held before the time-out.
    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

private:
    std::unique_ptr<QProcess>
    startChild(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment,
               QProcess::ProcessChannelMode mode = QProcess::SeparateChannels);
    void readLog();

    QTemporaryDir m_home;
    QString m_display;
    std::unique_ptr<QProcess> m_xvfb;
    std::unique_ptr<QProcess> m_windowManager;
    std::unique_ptr<QProcess> m_app;
    std::vector<std::unique_ptr<QProcess>> m_clients;
    QByteArray m_pendingLog;
    QStringList m_log;
};

} // namespace varnet::test
