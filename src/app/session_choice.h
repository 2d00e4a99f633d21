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

} // namespace varnet::sessionChoice
