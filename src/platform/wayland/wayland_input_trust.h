#pragma once

#include "platform/input_trust.h"

namespace varnet {

class RemoteDesktopPortal;
class WaylandSyntheticKeys;

// Whether paste keystrokes can reach other applications in a Wayland session: the compositor
// offers us a virtual keyboard (wlroots), or the user granted a RemoteDesktop session in the
// desktop's dialog (KDE Plasma, GNOME). Prompting asks the portal, whose answer comes later;
// with a virtual keyboard there is nothing to ask. Either may be absent.
class WaylandInputTrust : public InputTrust {
public:
    WaylandInputTrust(const WaylandSyntheticKeys* keyboard, RemoteDesktopPortal* portal);
    bool isTrusted() const override;
    bool prompt() override;

private:
    const WaylandSyntheticKeys* m_keyboard;
    RemoteDesktopPortal* m_portal;
};

} // namespace varnet
