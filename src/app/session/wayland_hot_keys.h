#pragma once

#include <memory>

namespace varnet {

class HotKeyCenter;
class X11Connection;

namespace waylandHotKeys {

// The global shortcut of a Wayland session: through the desktop portal, which hears the keys
// whichever application has the focus. A key grab through XWayland would hear them only while
// an X11 window has it. Where no portal offers global shortcuts the registration is refused
// (asynchronously), and the user binds `varnet toggle` in the desktop's settings instead.
std::unique_ptr<HotKeyCenter> create();
// The portal's in a Wayland session, otherwise the X11 key grabs of the display.
std::unique_ptr<HotKeyCenter> forSession(const std::shared_ptr<X11Connection>& x11);

} // namespace waylandHotKeys
} // namespace varnet
