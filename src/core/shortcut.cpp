/*
 * The four modifiers are kept in one table that links each mask bit to its display symbol and Qt
 * flag, in display order. fromEvent, displayString and qtModifiers all walk that table, so an
 * entry added there changes every conversion at once. Key names and menu keys come from keyTable.
 */
#include "core/shortcut.h"

#include "core/key_table.h"

#include <array>

namespace varnet {

namespace {

struct ModifierSymbol {
    uint32_t bit;
    const char16_t* symbol;
    Qt::KeyboardModifier flag;
};

// In display order.
constexpr std::array<ModifierSymbol, 4> kModifiers{{
    {Shortcut::controlKey, u"⌃", Qt::ControlModifier},
    {Shortcut::optionKey, u"⌥", Qt::AltModifier},
    {Shortcut::shiftKey, u"⇧", Qt::ShiftModifier},
    {Shortcut::cmdKey, u"⌘", Qt::MetaModifier},
}};

} // namespace

// Qt flags that are not in kModifiers, such as KeypadModifier, set no bit.
Shortcut Shortcut::fromEvent(uint16_t keyCode, Qt::KeyboardModifiers modifiers) {
    Shortcut shortcut{keyCode, 0};
    for (const auto& modifier : kModifiers)
        if (modifiers.testFlag(modifier.flag))
            shortcut.carbonModifiers |= modifier.bit;
    return shortcut;
}

QString Shortcut::displayString() const {
    QString text;
    for (const auto& modifier : kModifiers)
        if (carbonModifiers & modifier.bit)
            text += QString::fromUtf16(modifier.symbol);
    // The modifier symbols come first: a function key with ⌘ reads "⌘key 122".
    return text + keyTable::keyName(keyCode).value_or(QStringLiteral("key %1").arg(keyCode));
}

std::optional<Shortcut::MenuKeyEquivalent> Shortcut::menuKeyEquivalent() const {
    const auto key = keyTable::menuKey(keyCode);
    if (!key)
        return std::nullopt;
    return MenuKeyEquivalent{*key, qtModifiers()};
}

Qt::KeyboardModifiers Shortcut::qtModifiers() const {
    Qt::KeyboardModifiers modifiers;
    for (const auto& modifier : kModifiers)
        if (carbonModifiers & modifier.bit)
            modifiers |= modifier.flag;
    return modifiers;
}

bool Shortcut::hasCommandOptionOrControl() const {
    // Any nonzero masked value converts to true.
    return carbonModifiers & (cmdKey | optionKey | controlKey);
}

} // namespace varnet
