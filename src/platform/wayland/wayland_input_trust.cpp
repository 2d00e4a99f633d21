#include "platform/wayland/wayland_input_trust.h"

#include "platform/linux/remote_desktop_portal.h"
#include "platform/wayland/wayland_synthetic_keys.h"

namespace varnet {

WaylandInputTrust::WaylandInputTrust(const WaylandSyntheticKeys* keyboard,
                                     RemoteDesktopPortal* portal)
    : m_keyboard(keyboard), m_portal(portal) {
    if (m_portal)
        m_changes =
            QObject::connect(m_portal, &RemoteDesktopPortal::stateChanged, m_portal, [this] {
                if (onChanged)
                    onChanged();
            });
}

WaylandInputTrust::~WaylandInputTrust() {
    QObject::disconnect(m_changes);
}

bool WaylandInputTrust::isTrusted() const {
    return (m_keyboard && m_keyboard->available()) || (m_portal && m_portal->isGranted());
}

bool WaylandInputTrust::isAnswerPending() const {
    return !isTrusted() && m_portal && m_portal->isAsking();
}

bool WaylandInputTrust::prompt() {
    if (isTrusted())
        return true;
    // The answer comes with the desktop's dialog, through onChanged.
    if (m_portal)
        m_portal->requestAccess();
    return isTrusted();
}

} // namespace varnet
