#include "app/session/wayland_session.h"

#include "app/session/session_choice.h"
#include "core/logging.h"
#include "platform/wayland/data_control_clipboard.h"
#include "platform/wayland/wayland_connection.h"

#include <utility>

namespace varnet::waylandSession {

namespace {

// The connection the platform choice opened to look at the compositor, kept for the services
// so that the start connects and asks for the globals once.
std::shared_ptr<WaylandConnection>& probed() {
    static std::shared_ptr<WaylandConnection> connection;
    return connection;
}

} // namespace

std::shared_ptr<WaylandConnection> open(bool x11Available) {
    sessionChoice::Facts facts;
    facts.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    facts.x11Available = x11Available;
    std::shared_ptr<WaylandConnection> connection;
    if (!facts.waylandDisplay.isEmpty()) {
        connection = std::exchange(probed(), nullptr);
        if (!connection)
            connection = WaylandConnection::open();
        facts.waylandReachable = connection != nullptr;
        if (connection)
            if (const DataControlProtocol* protocol =
                    DataControlClipboard::offeredProtocol(*connection))
                facts.dataControl = QString::fromLatin1(protocol->managerName);
    }
    const sessionChoice::Choice choice = sessionChoice::choose(facts);
    qCInfo(log::app, "session: %s", qUtf8Printable(choice.reason));
    if (choice.session != sessionChoice::Session::wayland)
        return nullptr;
    return connection;
}

PlatformDecision choosePlatform() {
    sessionChoice::PlatformFacts facts;
    facts.requested = qEnvironmentVariable("QT_QPA_PLATFORM");
    facts.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    facts.x11Display = !qEnvironmentVariable("DISPLAY").isEmpty();
    if (facts.requested.isEmpty() && !facts.waylandDisplay.isEmpty()) {
        if (const std::shared_ptr<WaylandConnection> probe = WaylandConnection::open()) {
            probed() = probe;
            facts.waylandReachable = true;
            facts.dataControl = DataControlClipboard::offeredProtocol(*probe) != nullptr;
            if (probe->version("org_kde_plasma_shell") > 0)
                facts.compositor = sessionChoice::Compositor::kwin;
            else if (probe->version("zwlr_layer_shell_v1") > 0)
                facts.compositor = sessionChoice::Compositor::wlroots;
        }
    }
    const sessionChoice::PlatformChoice choice = sessionChoice::choosePlatform(facts);
    if (!choice.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", choice.platform.toLatin1());
    return {choice.reason, !choice.platform.isEmpty()};
}

} // namespace varnet::waylandSession
