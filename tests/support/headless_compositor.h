#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>
#include <string>

namespace varnet::test {

// The compositors the Wayland tests run on: wlroots' sway and Plasma's KWin.
enum class Compositor { sway, kwin };

// A compositor without a screen for Wayland tests; it dies with this process.
class HeadlessCompositor {
public:
    static std::unique_ptr<HeadlessCompositor> make(Compositor kind);
    virtual ~HeadlessCompositor() = default;

    // Starts the compositor and waits until it serves clients; false (with the reason in
    // error) when it did not come up.
    virtual bool start(QString* error) = 0;
    // Ends the compositor, as a crash or logout would.
    virtual void kill() = 0;
    virtual bool running() const = 0;
    // The compositor's socket as an absolute path, for WAYLAND_DISPLAY.
    QString socket() const { return m_socket; }
    // Variables the compositor starts with on top of its own (before start()).
    void setEnvironment(const QProcessEnvironment& extra) { m_extra = extra; }

protected:
    QString m_socket;
    QProcessEnvironment m_extra;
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
