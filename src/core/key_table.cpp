#include "core/key_table.h"

#include <Qt>
#include <array>

namespace varnet::keyTable {

namespace {

struct LetterOrDigit {
    uint32_t keyCode;
    char character;
};

constexpr std::array<LetterOrDigit, 36> kLettersAndDigits{{
    {0, 'A'},  {11, 'B'}, {8, 'C'},  {2, 'D'},  {14, 'E'}, {3, 'F'},  {5, 'G'},  {4, 'H'},
    {34, 'I'}, {38, 'J'}, {40, 'K'}, {37, 'L'}, {46, 'M'}, {45, 'N'}, {31, 'O'}, {35, 'P'},
    {12, 'Q'}, {15, 'R'}, {1, 'S'},  {17, 'T'}, {32, 'U'}, {9, 'V'},  {13, 'W'}, {7, 'X'},
    {16, 'Y'}, {6, 'Z'},  {29, '0'}, {18, '1'}, {19, '2'}, {20, '3'}, {21, '4'}, {23, '5'},
    {22, '6'}, {26, '7'}, {28, '8'}, {25, '9'},
}};

struct SpecialKey {
    uint32_t keyCode;
    const char16_t* name;
    char16_t menuKey;
    uint32_t keysym;
    int qtKey;
};

constexpr std::array<SpecialKey, 9> kSpecialKeys{{
    {36, u"↩", u'\r', 0xff0d, Qt::Key_Return},
    {48, u"⇥", u'\t', 0xff09, Qt::Key_Tab},
    {49, u"Space", u' ', 0x0020, Qt::Key_Space},
    {51, u"⌫", u'\b', 0xff08, Qt::Key_Backspace},
    {53, u"⎋", u'\x1b', 0xff1b, Qt::Key_Escape},
    {126, u"↑", u'\xf700', 0xff52, Qt::Key_Up},
    {125, u"↓", u'\xf701', 0xff54, Qt::Key_Down},
    {123, u"←", u'\xf702', 0xff51, Qt::Key_Left},
    {124, u"→", u'\xf703', 0xff53, Qt::Key_Right},
}};

// Function keys have no display name of their own ("key 122") but can still be grabbed.
constexpr std::array<uint32_t, 12> kFunctionKeys{122, 120, 99,  118, 96,  97,
                                                 98,  100, 101, 109, 103, 111};
constexpr uint32_t kKeysymF1 = 0xffbe;

const LetterOrDigit* findLetterOrDigit(uint32_t keyCode) {
    for (const auto& entry : kLettersAndDigits)
        if (entry.keyCode == keyCode)
            return &entry;
    return nullptr;
}

const SpecialKey* findSpecial(uint32_t keyCode) {
    for (const auto& entry : kSpecialKeys)
        if (entry.keyCode == keyCode)
            return &entry;
    return nullptr;
}

} // namespace

std::optional<QString> keyName(uint32_t keyCode) {
    if (const auto* entry = findLetterOrDigit(keyCode))
        return QString(QChar(entry->character));
    if (const auto* entry = findSpecial(keyCode))
        return QString::fromUtf16(entry->name);
    return std::nullopt;
}

std::optional<QString> menuKey(uint32_t keyCode) {
    if (const auto* entry = findLetterOrDigit(keyCode))
        return QString(QChar(entry->character).toLower());
    if (const auto* entry = findSpecial(keyCode))
        return QString(QChar(entry->menuKey));
    return std::nullopt;
}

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

std::optional<uint32_t> keyCodeForQtKey(int qtKey) {
    // Qt's letter and digit keys carry their upper-case ASCII codes.
    for (const auto& entry : kLettersAndDigits)
        if (qtKey == entry.character)
            return entry.keyCode;
    for (const auto& entry : kSpecialKeys)
        if (qtKey == entry.qtKey)
            return entry.keyCode;
    if (qtKey == Qt::Key_Enter)
        return 36;
    for (size_t i = 0; i < kFunctionKeys.size(); ++i)
        if (qtKey == Qt::Key_F1 + static_cast<int>(i))
            return kFunctionKeys[i];
    return std::nullopt;
}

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
