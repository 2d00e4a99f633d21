/*
 * Posts a paste chord as fake key events through XTest on the shared X11 connection. Held
 * modifiers are released first, then the chord's modifiers go down, the key is pressed and
 * released, and the modifiers come up in reverse order, before one flush sends everything.
 */
#include "platform/x11/x11_synthetic_keys.h"

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_keyboard.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <vector>

namespace varnet {

X11SyntheticKeys::X11SyntheticKeys(std::shared_ptr<X11Connection> connection)
    : m_connection(std::move(connection)) {}

bool X11SyntheticKeys::post(PasteChord chord) {
    Display* display = m_connection->display();
    if (!m_connection->hasExtension("XTEST"))
        return false;
    const bool insert = chord == PasteChord::shiftInsert;
    const KeyCode key = XKeysymToKeycode(display, insert ? XK_Insert : XK_v);
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    // Only the keys a chord uses must exist: Ctrl+V needs V and Control, Shift+Insert needs Insert
    // and Shift, and any other chord needs V, Control and Shift. A zero keycode means the keymap
    // has no such key.
    if (key == 0 || (!insert && control == 0) || (chord != PasteChord::controlV && shift == 0))
        return false;

    // Modifiers still held from the shortcut (Super, Shift, Alt) would turn Ctrl+V into
    // another chord: let go of them first.
    for (const uint8_t held : X11Keyboard::query(display).heldModifierKeys(display))
        XTestFakeKeyEvent(display, held, False, CurrentTime);

    std::vector<KeyCode> modifiers;
    if (!insert)
        modifiers.push_back(control);
    if (chord != PasteChord::controlV)
        modifiers.push_back(shift);
    for (const KeyCode modifier : modifiers)
        XTestFakeKeyEvent(display, modifier, True, CurrentTime);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        XTestFakeKeyEvent(display, *it, False, CurrentTime);
    // Xlib holds these requests in its output buffer until flushed, so without this the keys would
    // reach the server only with some later request.
    XFlush(display);
    return true;
}

} // namespace varnet
