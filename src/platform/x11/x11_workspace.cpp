/*
 * Finds the window the window manager reports as active, names the application behind it, and asks
 * the window manager to activate a given window. Window properties are read through the shared xcb
 * connection. The name is tried in order: this process itself, then a Flatpak id from the
 * process's sandbox info, then the desktop entry index matched on WM_CLASS, then WM_CLASS itself.
 */
#include "platform/x11/x11_workspace.h"

#include "core/app_identity.h"
#include "platform/x11/x11_connection.h"

#include <QFile>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <xcb/xcb.h>

namespace varnet {

namespace {

// The application id a Flatpak sandbox records for its processes.
QString flatpakIdOf(long long pid) {
    // A pid of zero or less names no process, so no /proc entry is read.
    if (pid <= 0)
        return {};
    QFile info(QStringLiteral("/proc/%1/root/.flatpak-info").arg(pid));
    if (!info.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inApplication = false;
    while (!info.atEnd()) {
        const QString line = QString::fromUtf8(info.readLine()).trimmed();
        // Each section header switches the flag, so only a name= line inside [Application] counts;
        // "name=org.example.App" yields "org.example.App".
        if (line.startsWith(u'['))
            inApplication = line == QStringLiteral("[Application]");
        else if (inApplication && line.startsWith(QStringLiteral("name=")))
            return line.mid(5);
    }
    return {};
}

} // namespace

X11Workspace::X11Workspace(std::shared_ptr<X11Connection> connection)
    : m_connection(std::move(connection)) {}

QByteArray X11Workspace::property(uint32_t window, const QByteArray& name, uint32_t type) const {
    xcb_connection_t* c = m_connection->connection();
    const auto atom = uint32_t(m_connection->atom(name));
    // The length argument is in 32-bit units, so at most 4096 bytes of the property are read; the
    // reply is released with free().
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom, type, 0, 1024), nullptr),
        &std::free);
    if (!reply || reply->type == XCB_NONE)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() const {
    const QByteArray active =
        property(uint32_t(m_connection->rootWindow()), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    // The property holds one 32-bit window id; fewer than four bytes means no active window is
    // reported.
    if (active.size() < 4)
        return std::nullopt;
    const uint32_t window = *reinterpret_cast<const uint32_t*>(active.constData());
    if (window == XCB_NONE)
        return std::nullopt;
    RunningApplication app;
    app.windowId = window;
    const QByteArray pid = property(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
    if (pid.size() >= 4)
        app.pid = *reinterpret_cast<const uint32_t*>(pid.constData());
    app.bundleID = identifierOf(window, app.pid);
    return app;
}

QString X11Workspace::identifierOf(uint32_t window, long long pid) const {
    if (pid == getpid())
        return kBundleIdentifier;
    if (QString flatpak = flatpakIdOf(pid); !flatpak.isEmpty())
        return flatpak;
    // WM_CLASS holds the instance name and the class name, each ending in a NUL.
    const QList<QByteArray> parts = property(window, "WM_CLASS", XCB_ATOM_STRING).split('\0');
    const QString instance = parts.size() > 0 ? QString::fromLocal8Bit(parts[0]) : QString();
    const QString className = parts.size() > 1 ? QString::fromLocal8Bit(parts[1]) : QString();
    if (auto id = m_entries.idForWindowClass(instance, className))
        return *id;
    // Example: WM_CLASS "term\0Term\0" splits into "term", "Term" and an empty tail, so without a
    // desktop entry match the result is "Term"; the instance name serves only when the class name
    // is empty.
    return className.isEmpty() ? instance : className;
}

bool X11Workspace::activate(const RunningApplication& app) {
    if (app.windowId == 0)
        return false;
    xcb_connection_t* c = m_connection->connection();
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = uint32_t(app.windowId);
    event.type = uint32_t(m_connection->atom("_NET_ACTIVE_WINDOW"));
    event.data.data32[0] =
        2; // a pager-like request: window managers honour it without focus checks
    event.data.data32[1] = XCB_CURRENT_TIME;
    const auto root = uint32_t(m_connection->rootWindow());
    // The message goes to the root window with the substructure masks, where the window manager
    // listens for such requests; the checked variant lets a failed send show up below.
    const xcb_void_cookie_t cookie = xcb_send_event_checked(
        c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&event));
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(c, cookie),
                                                                     &std::free);
    // True means only that the server accepted the send, not that the window manager activated the
    // window.
    return !error;
}

} // namespace varnet
