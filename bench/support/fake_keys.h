#pragma once

// Include after the Qt headers: Xlib defines macros (KeyPress, Bool, ...) that clash with them.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <initializer_list>

namespace varnet::bench {

// Presses (or releases) the keys in order through XTest, as a real keyboard would.
inline void fakeKeys(::Display* display, std::initializer_list<KeySym> keys, bool down) {
    for (const KeySym key : keys)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), down, CurrentTime);
    XFlush(display);
}

} // namespace varnet::bench
