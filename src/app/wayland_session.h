#pragma once

#include <memory>

namespace varnet {

class WaylandConnection;

namespace waylandSession {

// Looks at the session, chooses its services, and says in one info line which and why. Returns
// our own connection to the compositor when the Wayland services are chosen, else nothing
// (the X11 services, through XWayland in a Wayland session, or none).
std::shared_ptr<WaylandConnection> open(bool x11Available);

} // namespace waylandSession
} // namespace varnet
