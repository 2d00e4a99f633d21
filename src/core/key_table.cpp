/*
 * Translates stored key codes (the ANSI layout's virtual key codes) into display names, menu keys,
 * X keysyms, xkbcommon names and Qt keys, and translates a Qt key back into a key code. Letters
 * and digits, special keys and function keys sit in three constant tables, and each lookup scans
 * them in turn, taking the first entry that matches. A function key is known only by its position
 * in kFunctionKeys, so F1 is index 0. A round trip needs isKeypad: qtKey(65) gives Qt::Key_Period,
 * and keyCodeForQtKey(Qt::Key_Period, isKeypad(65)) gives 65 again, where the keypad flag set to
 * false would give 47.
 */
#include "core/key_table.h"

#include <Qt>
#include <array>

namespace varnet::keyTable {

namespace {

// The character doubles as the Qt key, since Qt's letter and digit keys equal their upper-case
// ASCII codes.
struct LetterOrDigit {
    uint32_t keyCode;
    char character;
};

// The entries are not ordered by key code, so lookups scan the whole array.
constexpr std::array<LetterOrDigit, 36> kLettersAndDigits{{
    {0, 'A'},  {11, 'B'}, {8, 'C'},  {2, 'D'},  {14, 'E'}, {3, 'F'},  {5, 'G'},  {4, 'H'},
    {34, 'I'}, {38, 'J'}, {40, 'K'}, {37, 'L'}, {46, 'M'}, {45, 'N'}, {31, 'O'}, {35, 'P'},
    {12, 'Q'}, {15, 'R'}, {1, 'S'},  {17, 'T'}, {32, 'U'}, {9, 'V'},  {13, 'W'}, {7, 'X'},
    {16, 'Y'}, {6, 'Z'},  {29, '0'}, {18, '1'}, {19, '2'}, {20, '3'}, {21, '4'}, {23, '5'},
    {22, '6'}, {26, '7'}, {28, '8'}, {25, '9'},
}};

// A key code can sit in only one of the tables, or the first table searched would shadow the
// others.
struct SpecialKey {
    uint32_t keyCode;
    const char16_t* name;
    // The character menuKey returns for this key.
    char16_t menuKey;
    uint32_t keysym;
    // Several Qt keys appear twice, once on the main block and once on the keypad (Key_Period at
    // 47 and 65); the keypad flag tells them apart in keyCodeForQtKey.
    int qtKey;
    // How xkbcommon spells the keysym.
    const char* xkbName;
    // On the numeric keypad: Qt reports the key with the keypad modifier.
    bool keypad = false;
};

// The last seven fields are left out, so keypad defaults to false everywhere above the numeric
// keypad block.
constexpr std::array<SpecialKey, 42> kSpecialKeys{{
    {36, u"↩", u'\r', 0xff0d, Qt::Key_Return, "Return"},
    {48, u"⇥", u'\t', 0xff09, Qt::Key_Tab, "Tab"},
    {49, u"Space", u' ', 0x0020, Qt::Key_Space, "space"},
    {51, u"⌫", u'\b', 0xff08, Qt::Key_Backspace, "BackSpace"},
    {53, u"⎋", u'\x1b', 0xff1b, Qt::Key_Escape, "Escape"},
    {126, u"↑", u'\xf700', 0xff52, Qt::Key_Up, "Up"},
    {125, u"↓", u'\xf701', 0xff54, Qt::Key_Down, "Down"},
    {123, u"←", u'\xf702', 0xff51, Qt::Key_Left, "Left"},
    {124, u"→", u'\xf703', 0xff53, Qt::Key_Right, "Right"},
    // The navigation block.
    {115, u"↖", u'\xf729', 0xff50, Qt::Key_Home, "Home"},
    {119, u"↘", u'\xf72b', 0xff57, Qt::Key_End, "End"},
    {116, u"⇞", u'\xf72c', 0xff55, Qt::Key_PageUp, "Prior"},
    {121, u"⇟", u'\xf72d', 0xff56, Qt::Key_PageDown, "Next"},
    {117, u"⌦", u'\xf728', 0xffff, Qt::Key_Delete, "Delete"},
    // Punctuation of the ANSI layout, by its unshifted character.
    {24, u"=", u'=', 0x003d, Qt::Key_Equal, "equal"},
    {27, u"-", u'-', 0x002d, Qt::Key_Minus, "minus"},
    {30, u"]", u']', 0x005d, Qt::Key_BracketRight, "bracketright"},
    {33, u"[", u'[', 0x005b, Qt::Key_BracketLeft, "bracketleft"},
    {39, u"'", u'\'', 0x0027, Qt::Key_Apostrophe, "apostrophe"},
    {41, u";", u';', 0x003b, Qt::Key_Semicolon, "semicolon"},
    {42, u"\\", u'\\', 0x005c, Qt::Key_Backslash, "backslash"},
    {43, u",", u',', 0x002c, Qt::Key_Comma, "comma"},
    {44, u"/", u'/', 0x002f, Qt::Key_Slash, "slash"},
    {47, u".", u'.', 0x002e, Qt::Key_Period, "period"},
    {50, u"`", u'`', 0x0060, Qt::Key_QuoteLeft, "grave"},
    // The numeric keypad.
    {82, u"0", u'0', 0xffb0, Qt::Key_0, "KP_0", true},
    {83, u"1", u'1', 0xffb1, Qt::Key_1, "KP_1", true},
    {84, u"2", u'2', 0xffb2, Qt::Key_2, "KP_2", true},
    {85, u"3", u'3', 0xffb3, Qt::Key_3, "KP_3", true},
    {86, u"4", u'4', 0xffb4, Qt::Key_4, "KP_4", true},
    {87, u"5", u'5', 0xffb5, Qt::Key_5, "KP_5", true},
    {88, u"6", u'6', 0xffb6, Qt::Key_6, "KP_6", true},
    {89, u"7", u'7', 0xffb7, Qt::Key_7, "KP_7", true},
    {91, u"8", u'8', 0xffb8, Qt::Key_8, "KP_8", true},
    {92, u"9", u'9', 0xffb9, Qt::Key_9, "KP_9", true},
    {65, u".", u'.', 0xffae, Qt::Key_Period, "KP_Decimal", true},
    {67, u"*", u'*', 0xffaa, Qt::Key_Asterisk, "KP_Multiply", true},
    {69, u"+", u'+', 0xffab, Qt::Key_Plus, "KP_Add", true},
    {75, u"/", u'/', 0xffaf, Qt::Key_Slash, "KP_Divide", true},
    {78, u"-", u'-', 0xffad, Qt::Key_Minus, "KP_Subtract", true},
    {81, u"=", u'=', 0xffbd, Qt::Key_Equal, "KP_Equal", true},
    {76, u"⌤", u'\x03', 0xff8d, Qt::Key_Enter, "KP_Enter", true},
}};

// What Shift makes of the ANSI layout's keys: Qt reports the shifted character, the shortcut
// stores the key under it with Shift.
struct ShiftedKey {
    // The Qt key reported for the shifted character.
    int qtKey;
    // Every base key resolves among the letters, digits or non-keypad special keys, so the
    // recursive lookup ends after one call.
    int baseQtKey;
};

// Key_Asterisk and Key_Plus also appear as keypad entries, so they reach this table only without
// the keypad flag: Key_Asterisk then leads to Key_8 and code 28.
constexpr std::array<ShiftedKey, 21> kShiftedKeys{{
    {Qt::Key_Exclam, Qt::Key_1},
    {Qt::Key_At, Qt::Key_2},
    {Qt::Key_NumberSign, Qt::Key_3},
    {Qt::Key_Dollar, Qt::Key_4},
    {Qt::Key_Percent, Qt::Key_5},
    {Qt::Key_AsciiCircum, Qt::Key_6},
    {Qt::Key_Ampersand, Qt::Key_7},
    {Qt::Key_Asterisk, Qt::Key_8},
    {Qt::Key_ParenLeft, Qt::Key_9},
    {Qt::Key_ParenRight, Qt::Key_0},
    {Qt::Key_Underscore, Qt::Key_Minus},
    {Qt::Key_Plus, Qt::Key_Equal},
    {Qt::Key_BraceLeft, Qt::Key_BracketLeft},
    {Qt::Key_BraceRight, Qt::Key_BracketRight},
    {Qt::Key_Bar, Qt::Key_Backslash},
    {Qt::Key_Colon, Qt::Key_Semicolon},
    {Qt::Key_QuoteDbl, Qt::Key_Apostrophe},
    {Qt::Key_Less, Qt::Key_Comma},
    {Qt::Key_Greater, Qt::Key_Period},
    {Qt::Key_Question, Qt::Key_Slash},
    {Qt::Key_AsciiTilde, Qt::Key_QuoteLeft},
}};

// Function keys have no display name of their own ("key 122") but can still be grabbed.
constexpr std::array<uint32_t, 12> kFunctionKeys{122, 120, 99,  118, 96,  97,
                                                 98,  100, 101, 109, 103, 111};
// The F1…F12 keysyms are consecutive, so index i of kFunctionKeys maps to kKeysymF1 + i: code 120
// at index 1 gives 0xffbf.
constexpr uint32_t kKeysymF1 = 0xffbe;

// The pointer refers into the static table and stays valid; nullptr means the code is no letter or
// digit.
const LetterOrDigit* findLetterOrDigit(uint32_t keyCode) {
    for (const auto& entry : kLettersAndDigits)
        if (entry.keyCode == keyCode)
            return &entry;
    return nullptr;
}

// Returns nullptr for codes outside the table, function keys included.
const SpecialKey* findSpecial(uint32_t keyCode) {
    for (const auto& entry : kSpecialKeys)
        if (entry.keyCode == keyCode)
            return &entry;
    return nullptr;
}

} // namespace

// Function keys get nothing, so displayString falls back to "key 122".
std::optional<QString> keyName(uint32_t keyCode) {
    if (const auto* entry = findLetterOrDigit(keyCode))
        return QString(QChar(entry->character));
    if (const auto* entry = findSpecial(keyCode))
        return QString::fromUtf16(entry->name);
    return std::nullopt;
}

// A digit's lower case is the digit itself; function keys have no menu key.
std::optional<QString> menuKey(uint32_t keyCode) {
    if (const auto* entry = findLetterOrDigit(keyCode))
        return QString(QChar(entry->character).toLower());
    if (const auto* entry = findSpecial(keyCode))
        return QString(QChar(entry->menuKey));
    return std::nullopt;
}

// 'V' (code 9) is lowered to 'v', giving keysym 0x76.
std::optional<uint32_t> keysym(uint32_t keyCode) {
    // Latin keysyms equal their ASCII codes; letters are grabbed by their lower-case keysym.
    if (const auto* entry = findLetterOrDigit(keyCode))
        return static_cast<uint32_t>(QChar(entry->character).toLower().unicode());
    if (const auto* entry = findSpecial(keyCode))
        return entry->keysym;
    for (size_t i = 0; i < kFunctionKeys.size(); ++i)
        if (kFunctionKeys[i] == keyCode)
            return kKeysymF1 + static_cast<uint32_t>(i);
    return std::nullopt;
}

// With keypad set, Qt::Key_Slash gives 75; without it, 44.
std::optional<uint32_t> keyCodeForQtKey(int qtKey, bool keypad) {
    if (keypad) {
        for (const auto& entry : kSpecialKeys)
            if (entry.keypad && qtKey == entry.qtKey)
                return entry.keyCode;
        // Without Num Lock the keypad's digits are its navigation keys, taken as those.
    }
    // Qt's letter and digit keys carry their upper-case ASCII codes.
    for (const auto& entry : kLettersAndDigits)
        if (qtKey == entry.character)
            return entry.keyCode;
    for (const auto& entry : kSpecialKeys)
        if (!entry.keypad && qtKey == entry.qtKey)
            return entry.keyCode;
    // Enter without the keypad modifier counts as Return; with the modifier, the keypad search
    // above has already found 76.
    if (qtKey == Qt::Key_Enter)
        return 36;
    // Qt::Key_F2 is Key_F1 + 1, giving kFunctionKeys[1], which is 120.
    for (size_t i = 0; i < kFunctionKeys.size(); ++i)
        if (qtKey == Qt::Key_F1 + static_cast<int>(i))
            return kFunctionKeys[i];
    for (const auto& entry : kShiftedKeys)
        if (qtKey == entry.qtKey)
            return keyCodeForQtKey(entry.baseQtKey, false);
    return std::nullopt;
}

// Only special keys can be on the keypad; letters, digits and function keys give false.
bool isKeypad(uint32_t keyCode) {
    const auto* entry = findSpecial(keyCode);
    return entry && entry->keypad;
}

// Unlike keysym, letters stay upper-case here ("V"), and function keys are named by position:
// index 0 gives "F1", index 11 gives "F12".
std::optional<QString> xkbName(uint32_t keyCode) {
    if (const auto* entry = findLetterOrDigit(keyCode))
        return QString(QChar(entry->character));
    if (const auto* entry = findSpecial(keyCode))
        return QString::fromLatin1(entry->xkbName);
    for (size_t i = 0; i < kFunctionKeys.size(); ++i)
        if (kFunctionKeys[i] == keyCode)
            return QStringLiteral("F%1").arg(i + 1);
    return std::nullopt;
}

// A keypad entry gives the plain Qt key, and the caller adds the keypad modifier where isKeypad
// says so.
std::optional<int> qtKey(uint32_t keyCode) {
    if (const auto* entry = findLetterOrDigit(keyCode))
        return entry->character;
    if (const auto* entry = findSpecial(keyCode))
        return entry->qtKey;
    for (size_t i = 0; i < kFunctionKeys.size(); ++i)
        if (kFunctionKeys[i] == keyCode)
            return Qt::Key_F1 + static_cast<int>(i);
    return std::nullopt;
}

} // namespace varnet::keyTable
