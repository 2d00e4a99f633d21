#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>
#include <string>

namespace varnet::test {

// The compositors the Wayland tests run on: wlroots' sway, Plasma's KWin, and GNOME's mutter
// (which offers no data-control, so Varnet uses X11 through its XWayland there).
enum class Compositor { sway, kwin, mutter };

// A compositor without a screen for Wayland tests; it dies with this process.
class HeadlessCompositor {
public:
    static std::unique_ptr<HeadlessCompositor> make(Compositor kind);
    virtual ~HeadlessCompositor();

    // Starts the compositor and waits until it serves clients; false (with the reason in
    // error) when it did not come up.
    virtual bool start(QString* error) = 0;
    // Ends the compositor, as a crash or logout would.
    void kill();
    bool running() const { return m_process && m_process->state() != QProcess::NotRunning; }
    // The compositor's socket as an absolute path, for WAYLAND_DISPLAY.
    QString socket() const { return m_socket; }
    // Variables the compositor starts with on top of its own (before start()).
    void setEnvironment(const QProcessEnvironment& extra) { m_extra = extra; }
    // Everything the compositor wrote so far.
    QByteArray output();

protected:
    // A private session bus for the compositor, as dbus-run-session would give it.
    bool startBus(QString* address, QString* error);
    // What a session started from a display manager has, in the given runtime folder, with
    // the variables of setEnvironment() on top.
    QProcessEnvironment sessionEnvironment(const QString& runtime, const QString& bus) const;
    // Starts the compositor process (it dies with this process) and waits until its socket
    // lists the given globals.
    bool launch(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment, const QString& socket,
                const QStringList& globals, QString* error);

    QString m_socket;
    QProcessEnvironment m_extra;
    std::unique_ptr<QProcess> m_process;

private:
    std::unique_ptr<QProcess> m_bus;
    QByteArray m_output;
};

// The interfaces a compositor advertises to an ordinary client at the socket; empty when
// nothing answers there.
QStringList waylandGlobals(const QString& socket);

QString compositorName(Compositor kind);
// Names a case of a test parameterised over compositors ("sway", "KWin").
template <typename ParamInfo> std::string compositorTestName(const ParamInfo& info) {
    return compositorName(info.param).toStdString();
}
inline void PrintTo(Compositor kind, std::ostream* out) {
    *out << compositorName(kind).toStdString();
}

} // namespace varnet::test
