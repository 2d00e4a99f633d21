/*
 * Reads the server's modifier mapping to find which modifier bits carry Super, Alt and Num Lock
 * and which keycodes are modifier keys. It then uses these to translate stored modifier masks and
 * to list the modifier keys held right now.
 */
#include "platform/x11/x11_keyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace varnet {

X11Keyboard X11Keyboard::query(Display* display) {
    X11Keyboard keyboard;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map)
        return keyboard;
    // modifiermap holds eight rows of max_keypermod keycodes, one row per modifier from Shift to
    // Mod5; unused slots are 0.
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            const KeyCode code = map->modifiermap[modifier * map->max_keypermod + i];
            if (code == 0)
                continue;
            if (modifier != LockMapIndex)
                keyboard.modifierKeys.push_back(code);
            // Shift, Lock and Control sit at fixed bits, so only Mod1 to Mod5 are searched for
            // Super, Alt and Num Lock; a later match overwrites an earlier one.
            if (modifier < Mod1MapIndex)
                continue;
            const unsigned mask = 1u << modifier;
            switch (XkbKeycodeToKeysym(display, code, 0, 0)) {
            case XK_Super_L:
            case XK_Super_R:
                keyboard.superMask = mask;
                break;
            case XK_Alt_L:
            case XK_Alt_R:
                keyboard.altMask = mask;
                break;
            case XK_Num_Lock:
                keyboard.numLockMask = mask;
                break;
            default:
                break;
            }
        }
    }
    XFreeModifiermap(map);
    return keyboard;
}

unsigned X11Keyboard::maskFor(uint32_t carbonModifiers) const {
    unsigned mask = 0;
    // Example: ⌘⇧ stored as 0x300 gives superMask | ShiftMask, which is 0x41 with the default
    // masks.
    if (carbonModifiers & 0x100)
        mask |= superMask;
    if (carbonModifiers & 0x200)
        mask |= ShiftMask;
    if (carbonModifiers & 0x800)
        mask |= altMask;
    if (carbonModifiers & 0x1000)
        mask |= ControlMask;
    return mask;
}

std::vector<uint8_t> X11Keyboard::heldModifierKeys(Display* display) const {
    char keys[32] = {};
    XQueryKeymap(display, keys);
    std::vector<uint8_t> held;
    for (const uint8_t code : modifierKeys)
        if (keys[code / 8] & (1 << (code % 8)))
            held.push_back(code);
    return held;
}

} // namespace varnet
