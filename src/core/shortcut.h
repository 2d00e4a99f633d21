#pragma once

#include <QString>
#include <Qt>
#include <cstdint>
#include <optional>

namespace varnet {

// A global shortcut as the application stores it: a key code in the ANSI layout's encoding
// (V = 9) and a modifier mask where ⌘ stands for Super, ⌥ for Alt and ⌃ for Control.
struct Shortcut {
    static constexpr uint32_t cmdKey = 0x100;
    static constexpr uint32_t shiftKey = 0x200;
    static constexpr uint32_t optionKey = 0x800;
    static constexpr uint32_t controlKey = 0x1000;

    // A key and modifiers to show beside a menu entry.
    struct MenuKeyEquivalent {
        QString key;
        Qt::KeyboardModifiers modifiers;
        bool operator==(const MenuKeyEquivalent&) const = default;
    };

    uint32_t keyCode = 9;
    // Bits other than the four modifiers are carried but not interpreted.
    uint32_t carbonModifiers = cmdKey | shiftKey;

    // ⇧⌘V.
    static Shortcut defaultShortcut() { return {}; }
    // From a key code and the modifiers of a key event; Super counts as ⌘, other flags
    // (keypad, group switch) are dropped.
    static Shortcut fromEvent(uint16_t keyCode, Qt::KeyboardModifiers modifiers);

    // "⌃⌥⇧⌘" as present, then the key's name or "key <code>": "⇧⌘V", "⌘key 122".
    QString displayString() const;
    // Nothing when the key has no menu key.
    std::optional<MenuKeyEquivalent> menuKeyEquivalent() const;
    // The modifiers as Qt names them: ⌘ is Meta (Super), ⌥ Alt, ⌃ Control.
    Qt::KeyboardModifiers qtModifiers() const;
    // Whether ⌘, ⌥ or ⌃ is held; ⇧ alone does not keep a shortcut from hijacking typing.
    bool hasCommandOptionOrControl() const;

    bool operator==(const Shortcut&) const = default;
};

} // namespace varnet
