/*
 * Builds the HotKeyCenter for the session: backed by the desktop portal in a Wayland session, and
 * by X11 key grabs on the given connection otherwise.
 */
#include "app/session/wayland_hot_keys.h"

#include "hotkey/hot_key_center.h"
#include "platform/linux/portal_hot_keys.h"
#include "platform/x11/x11_hot_keys.h"
#include "ui/common/shortcut_binding.h"

#include <QDBusConnection>

namespace varnet::waylandHotKeys {

std::unique_ptr<HotKeyCenter> create() {
    return std::make_unique<HotKeyCenter>(
        std::make_unique<PortalHotKeys>(QDBusConnection::sessionBus()));
}

// x11 is used only on the X11 path; in a Wayland session it is ignored.
std::unique_ptr<HotKeyCenter> forSession(const std::shared_ptr<X11Connection>& x11) {
    if (shortcutBinding::inWaylandSession())
        return create();
    return std::make_unique<HotKeyCenter>(std::make_unique<X11HotKeys>(x11));
}

} // namespace varnet::waylandHotKeys
