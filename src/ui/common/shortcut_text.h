#pragma once

#include "core/shortcut.h"

#include <QKeySequence>
#include <optional>

// A stored shortcut in the desktop's own words ("Shift+Super+V").
namespace varnet::shortcutText {

// The key sequence of the shortcut; nothing when Qt has no key for its key code.
std::optional<QKeySequence> sequence(const Shortcut& shortcut);
// What a menu shows beside its entry: nothing when the key has no menu key (F1, for example).
std::optional<QKeySequence> menuSequence(const Shortcut& shortcut);
// The native text of the sequence, or the stored form for a key Qt cannot name.
QString native(const Shortcut& shortcut);

} // namespace varnet::shortcutText
