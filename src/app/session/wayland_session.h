#pragma once

#include <QString>
#include <memory>

namespace varnet {

class WaylandConnection;

namespace waylandSession {

// Looks at the session, chooses its services, and says in one info line which and why. Returns
// our own connection to the compositor when the Wayland services are chosen, else nothing
// (the X11 services, through XWayland in a Wayland session, or none). The connection the
// platform choice opened is the one used, where it opened one.
std::shared_ptr<WaylandConnection> open(bool x11Available);

// Chooses the toolkit's platform for the session by setting QT_QPA_PLATFORM, before the
// application object exists; a platform the user set stays. The line to log once logging
// runs, and whether the variable was set here (to remove it again once the toolkit started,
// so that programs started later choose for themselves).
struct PlatformDecision {
    QString reason;
    bool setHere = false;
};
PlatformDecision choosePlatform();

} // namespace waylandSession
} // namespace varnet
