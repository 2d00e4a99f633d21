#pragma once

#include <memory>

namespace varnet {

class InputTrust;
class SyntheticKeys;
class WaylandConnection;
class Workspace;

namespace waylandKeys {

// The paste keystroke of a Wayland session and its permission, in place of the X11 ones: a
// virtual keyboard where the compositor offers one (wlroots), otherwise the desktop portal's
// RemoteDesktop session (KDE Plasma, GNOME), restored at once when the user granted it
// before. The previous application is not activated before a paste: hiding the panel gives
// it the focus back, which the paste's settle delay waits for. Call before the connection
// starts.
void create(const std::shared_ptr<WaylandConnection>& connection,
            std::unique_ptr<Workspace>& workspace, std::unique_ptr<SyntheticKeys>& keys,
            std::unique_ptr<InputTrust>& trust);

// In a Wayland session whose X display is XWayland (GNOME), the X11 keys reach X11 windows
// only, while most applications there are Wayland ones: where the desktop portal offers a
// RemoteDesktop session, the paste keystroke goes through it instead, for every window. The
// keys and trust are left as they are where it does not.
void preferPortalOnXWayland(std::unique_ptr<SyntheticKeys>& keys,
                            std::unique_ptr<InputTrust>& trust);

} // namespace waylandKeys
} // namespace varnet
