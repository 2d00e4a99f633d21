#pragma once

#include <QString>

// Which desktop services the application runs on, decided from what the session offers.
namespace varnet::sessionChoice {

enum class Session {
    wayland, // our own Wayland connection with data-control
    x11,     // the X11 services, on an X server or through XWayland
    none,    // neither: in-memory services that record nothing
};

// What the session offers, as found at start.
struct Facts {
    QString waylandDisplay; // WAYLAND_DISPLAY as set; empty when unset
    bool waylandReachable = false;
    QString dataControl;       // the data-control global the compositor offers; empty when none
    bool x11Available = false; // the application runs on an X display (its own or XWayland)
};

struct Choice {
    Session session = Session::none;
    QString reason; // one line for the log: what was chosen and why
};

Choice choose(const Facts& facts);

// The compositor of a Wayland session, told apart by the globals only it offers.
enum class Compositor { other, wlroots, kwin };

// What decides the toolkit's platform, found before the application object exists.
struct PlatformFacts {
    QString requested;      // QT_QPA_PLATFORM as the user set it; empty when unset
    QString waylandDisplay; // WAYLAND_DISPLAY; empty when unset
    bool waylandReachable = false;
    bool dataControl = false;
    Compositor compositor = Compositor::other;
    bool x11Display = false; // DISPLAY is set: an X server, XWayland in a Wayland session
};

struct PlatformChoice {
    // For QT_QPA_PLATFORM, the better platform first and the other one after it, for Qt to
    // fall back on when the first does not start; empty: left as it is.
    QString platform;
    QString reason; // one line for the log
};

// Where the panel and the other windows run. The X11 services need the toolkit on the X
// display; with our own Wayland connection for the clipboard, the windows go where the panel
// works best on that compositor.
PlatformChoice choosePlatform(const PlatformFacts& facts);

} // namespace varnet::sessionChoice
