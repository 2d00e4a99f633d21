#pragma once

#include <QWindow>

namespace peers {

// Whether the window manager announces the window as the active one on the root window; a
// window can have the keyboard focus a moment before that.
bool isActiveWindow(WId window);

} // namespace peers
