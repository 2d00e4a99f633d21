#include "platform/wayland/wayland_input_trust.h"

#include "platform/linux/remote_desktop_portal.h"
#include "platform/wayland/wayland_synthetic_keys.h"

namespace varnet {

WaylandInputTrust::WaylandInputTrust(const WaylandSyntheticKeys* keyboard,
                                     RemoteDesktopPortal* portal)
    : m_keyboard(keyboard), m_portal(portal) {}

bool WaylandInputTrust::isTrusted() const {
    return (m_keyboard && m_keyboard->available()) || (m_portal && m_portal->isGranted());
}

bool WaylandInputTrust::prompt() {
    if (isTrusted())
        return true;
    // The answer comes with the desktop's dialog; the onboarding's watch sees it then.
    if (m_portal)
        m_portal->requestAccess();
    return isTrusted();
}

} // namespace varnet
