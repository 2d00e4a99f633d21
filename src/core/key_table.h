#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The keys a shortcut can name, in the stored key-code encoding (the ANSI layout's virtual key
// codes: V = 9), with their display names, menu keys, X keysyms and Qt keys.
namespace varnet::keyTable {

// "A"…"Z", "0"…"9", or a special key's name ("↩", "Space", …); nothing for other codes.
std::optional<QString> keyName(uint32_t keyCode);
// The menu key: lower-case letters and digits, or a special key's control character.
std::optional<QString> menuKey(uint32_t keyCode);
// The X keysym that stands for the key (letters in lower case); also F1…F12.
std::optional<uint32_t> keysym(uint32_t keyCode);
// The stored key code for a Qt key (Qt::Key_V → 9); nothing for keys without one. keypad: Qt
// reported the key with the keypad modifier. A shifted character of the ANSI layout
// (Qt::Key_Exclam) gives the key under it (1).
std::optional<uint32_t> keyCodeForQtKey(int qtKey, bool keypad = false);
// Whether the key is on the numeric keypad (its Qt key then goes with the keypad modifier).
bool isKeypad(uint32_t keyCode);
// The keysym's name as xkbcommon spells it ("V", "Home", "KP_5", "F1").
std::optional<QString> xkbName(uint32_t keyCode);
// The Qt key for a stored key code (9 → Qt::Key_V); nothing for codes the table does not know.
std::optional<int> qtKey(uint32_t keyCode);

} // namespace varnet::keyTable
