#pragma once

#include <cstdint>
#include <vector>

typedef struct _XDisplay Display;

namespace varnet {

// The keyboard's modifier layout as the X server reports it.
struct X11Keyboard {
    // Modifier masks of the keys that stand for ⌘ (Super), ⌥ (Alt) and Num Lock.
    unsigned superMask = 0x40;   // Mod4
    unsigned altMask = 0x08;     // Mod1
    unsigned numLockMask = 0x10; // Mod2
    // Every key code bound to a modifier (Shift, Control, Alt, Super, …), Caps Lock excepted.
    std::vector<uint8_t> modifierKeys;

    // Reads the current modifier mapping; masks not found keep their usual values.
    static X11Keyboard query(Display* display);
    // The X modifier mask for a stored modifier mask (⌘ 256, ⇧ 512, ⌥ 2048, ⌃ 4096).
    unsigned maskFor(uint32_t carbonModifiers) const;
    // The modifier keys held down right now.
    std::vector<uint8_t> heldModifierKeys(Display* display) const;
};

} // namespace varnet
