#pragma once

#include <QWindow>

namespace peers {

// Whether the window manager announces the window as the active one on the root window; a
// window can have the keyboard focus a moment before that.
bool isActiveWindow(WId window);
// Asks the window manager to activate the window as a pager would, which it does not refuse
// the way it may refuse an application asking for itself.
void requestActivation(WId window);

} // namespace peers
