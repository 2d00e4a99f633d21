#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace varnet::test {

// A headless sway (wlroots' headless back end, software rendering, no input devices) for
// Wayland tests. sway refuses to run as root, so it runs as the unprivileged "nobody" in a
// runtime folder of its own; it dies with this process.
class HeadlessSway {
public:
    HeadlessSway();
    ~HeadlessSway();

    // Starts the compositor and waits until its socket accepts clients; false (with the
    // reason in error) when it did not come up.
    bool start(QString* error);
    // Ends the compositor, as a crash or logout would.
    void kill();
    // The compositor's socket as an absolute path, for WAYLAND_DISPLAY.
    QString socket() const { return m_socket; }
    bool running() const { return m_process && m_process->state() != QProcess::NotRunning; }

private:
    QTemporaryDir m_runtime;
    std::unique_ptr<QProcess> m_process;
    QString m_socket;
};

} // namespace varnet::test
