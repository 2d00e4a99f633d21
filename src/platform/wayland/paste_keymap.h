#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace varnet {

// The keymap a virtual keyboard uploads for the paste chord, and where V and the modifiers are
// in it. The user's own keymap is used when one of its keys types "v" (in any of its
// layouts), so the focused application never sees a keymap change; otherwise (a layout
// without Latin letters, or no keyboard on the seat yet) a plain US keymap of our own.
struct PasteKeymap {
    QByteArray text;        // XKB text, as uploaded (without the terminating NUL)
    uint32_t vKey = 0;      // evdev key code of the key that types "v"
    uint32_t insertKey = 0; // evdev key code of Insert; 0 when the keymap has none
    uint32_t layout = 0;    // the layout (group) in which it does
    uint32_t control = 0;   // modifier masks in this keymap
    uint32_t shift = 0;
    bool ownKeymap = false; // true when the user's keymap had no "v"

    // userKeymap: the XKB text the seat's keyboard announced, if any. Nothing when not even
    // our own keymap could be compiled (no XKB data installed).
    static std::optional<PasteKeymap> choose(const std::optional<QByteArray>& userKeymap);
    // The keymap text in the compositor's normal form, for comparing keymaps; empty when it
    // does not compile.
    static QByteArray normalized(const QByteArray& text);
};

} // namespace varnet
