/*
 * Turns a stored Shortcut into a QKeySequence through the key table and formats it in the
 * platform's words. When Qt has no key for the code, native falls back to the stored display
 * string.
 */
#include "ui/common/shortcut_text.h"

#include "core/key_table.h"

namespace varnet::shortcutText {

std::optional<QKeySequence> sequence(const Shortcut& shortcut) {
    const auto key = keyTable::qtKey(shortcut.keyCode);
    if (!key)
        return std::nullopt;
    Qt::KeyboardModifiers modifiers = shortcut.qtModifiers();
    if (keyTable::isKeypad(shortcut.keyCode))
        modifiers |= Qt::KeypadModifier;
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(*key)));
}

std::optional<QKeySequence> menuSequence(const Shortcut& shortcut) {
    if (!shortcut.menuKeyEquivalent())
        return std::nullopt;
    // The menu check comes first, so a key without a menu equivalent never reaches key
    // translation.
    return sequence(shortcut);
}

QString native(const Shortcut& shortcut) {
    if (const auto keys = sequence(shortcut))
        return keys->toString(QKeySequence::NativeText);
    // The stored display string is used when there is no Qt key, so some text is always returned.
    return shortcut.displayString();
}

} // namespace varnet::shortcutText
