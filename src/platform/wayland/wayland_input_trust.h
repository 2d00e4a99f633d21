#pragma once

#include "platform/input_trust.h"

#include <QMetaObject>

namespace varnet {

class RemoteDesktopPortal;
class WaylandSyntheticKeys;

// Whether paste keystrokes can reach other applications in a Wayland session: the compositor
// offers us a virtual keyboard (wlroots), or the user granted a RemoteDesktop session in the
// desktop's dialog (KDE Plasma, GNOME). Prompting asks the portal, whose answer comes later
// through onChanged; with a virtual keyboard there is nothing to ask. Either may be absent.
class WaylandInputTrust : public InputTrust {
public:
    WaylandInputTrust(const WaylandSyntheticKeys* keyboard, RemoteDesktopPortal* portal);
    ~WaylandInputTrust() override;
    bool isTrusted() const override;
    bool prompt() override;
    bool isAnswerPending() const override;

private:
    const WaylandSyntheticKeys* m_keyboard;
    RemoteDesktopPortal* m_portal;
    QMetaObject::Connection m_changes;
};

} // namespace varnet
