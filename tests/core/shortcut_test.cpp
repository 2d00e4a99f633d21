#include "core/key_table.h"
#include "core/shortcut.h"

#include <gtest/gtest.h>

using namespace varnet;

TEST(Shortcut, DisplayStringsNameModifiersInFixedOrderThenTheKey) {
    const struct {
        uint32_t keyCode;
        uint32_t modifiers;
        const char* expected;
    } cases[] = {
        {9, 768, "⇧⌘V"},
        {49, 6144, "⌃⌥Space"},
        {122, 256, "⌘key 122"},
        {0, 0x1000 | 0x800 | 0x200 | 0x100, "⌃⌥⇧⌘A"},
        {29, 0x100, "⌘0"},
        {25, 0x800, "⌥9"},
        {36, 0x100, "⌘↩"},
        {53, 0x1000, "⌃⎋"},
        {123, 0x100, "⌘←"},
        {9, 0, "V"},
        // Bits other than the four modifiers are carried but not shown.
        {9, 0x100 | 0x1, "⌘V"},
        {4294967295u, 0x100, "⌘key 4294967295"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shortcut({c.keyCode, c.modifiers}).displayString(), QString::fromUtf8(c.expected))
            << c.keyCode << "/" << c.modifiers;
    EXPECT_EQ(Shortcut::defaultShortcut(), Shortcut({9, 768}));
}

TEST(Shortcut, MenuKeyEquivalentsUseLowerCaseKeysAndTheHeldModifiers) {
    using M = Shortcut::MenuKeyEquivalent;
    const struct {
        Shortcut shortcut;
        std::optional<M> expected;
    } cases[] = {
        {{9, 768}, M{"v", Qt::MetaModifier | Qt::ShiftModifier}},
        {{49, 6144}, M{" ", Qt::ControlModifier | Qt::AltModifier}},
        {{29, 0}, M{"0", {}}},
        {{36, 0x100}, M{"\r", Qt::MetaModifier}},
        {{51, 0x100}, M{"\b", Qt::MetaModifier}},
        {{126, 0x100}, M{QString(QChar(0xF700)), Qt::MetaModifier}},
        {{124, 0x100}, M{QString(QChar(0xF703)), Qt::MetaModifier}},
        {{122, 0x100}, std::nullopt},
        {{10, 0x100}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shortcut.menuKeyEquivalent(), c.expected) << c.shortcut.keyCode;
}

TEST(Shortcut, FromEventKeepsOnlyTheFourModifiers) {
    EXPECT_EQ(Shortcut::fromEvent(9, Qt::MetaModifier | Qt::ShiftModifier | Qt::KeypadModifier |
                                         Qt::GroupSwitchModifier),
              Shortcut({9, 768}));
    EXPECT_EQ(Shortcut::fromEvent(49, Qt::ControlModifier | Qt::AltModifier), Shortcut({49, 6144}));
    EXPECT_EQ(Shortcut::fromEvent(0, {}), Shortcut({0, 0}));
}

TEST(Shortcut, OnlyCommandOptionOrControlKeepTypingFree) {
    EXPECT_FALSE(Shortcut({9, 0}).hasCommandOptionOrControl());
    EXPECT_FALSE(Shortcut({9, Shortcut::shiftKey | 0x1}).hasCommandOptionOrControl());
    for (uint32_t bit : {Shortcut::cmdKey, Shortcut::optionKey, Shortcut::controlKey})
        EXPECT_TRUE(Shortcut({9, bit}).hasCommandOptionOrControl()) << bit;
}

TEST(KeyTable, EveryNamedKeyHasAKeysymAndRoundTripsThroughItsQtKey) {
    int named = 0;
    for (uint32_t code = 0; code < 256; ++code) {
        if (!keyTable::keyName(code))
            continue;
        ++named;
        EXPECT_TRUE(keyTable::menuKey(code)) << code;
        EXPECT_TRUE(keyTable::keysym(code)) << code;
    }
    EXPECT_EQ(named, 78);
    const struct {
        int qtKey;
        uint32_t keyCode;
        uint32_t keysym;
    } cases[] = {
        {Qt::Key_V, 9, 'v'},           {Qt::Key_A, 0, 'a'},
        {Qt::Key_0, 29, '0'},          {Qt::Key_Space, 49, 0x20},
        {Qt::Key_Return, 36, 0xff0d},  {Qt::Key_Up, 126, 0xff52},
        {Qt::Key_F1, 122, 0xffbe},     {Qt::Key_F12, 111, 0xffc9},
        {Qt::Key_Home, 115, 0xff50},   {Qt::Key_PageDown, 121, 0xff56},
        {Qt::Key_Delete, 117, 0xffff}, {Qt::Key_Semicolon, 41, ';'},
        {Qt::Key_QuoteLeft, 50, '`'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keyTable::keyCodeForQtKey(c.qtKey), c.keyCode) << c.qtKey;
        EXPECT_EQ(keyTable::keysym(c.keyCode), c.keysym) << c.keyCode;
        EXPECT_EQ(keyTable::qtKey(c.keyCode), c.qtKey) << c.keyCode;
    }
    // The keypad's keys are told apart by Qt's keypad modifier.
    EXPECT_EQ(keyTable::keyCodeForQtKey(Qt::Key_5, true), 87u);
    EXPECT_EQ(keyTable::keysym(87), 0xffb5u);
    EXPECT_TRUE(keyTable::isKeypad(87));
    EXPECT_FALSE(keyTable::isKeypad(23));
    EXPECT_EQ(keyTable::keyCodeForQtKey(Qt::Key_Enter, true), 76u);
    EXPECT_EQ(keyTable::keyCodeForQtKey(Qt::Key_Enter), 36u);
    EXPECT_EQ(keyTable::keyCodeForQtKey(Qt::Key_Home, true), 115u) << "keypad without Num Lock";
    // Shifted characters name the key under them.
    EXPECT_EQ(keyTable::keyCodeForQtKey(Qt::Key_Exclam), 18u);
    EXPECT_EQ(keyTable::keyCodeForQtKey(Qt::Key_Colon), 41u);
    EXPECT_EQ(keyTable::keyCodeForQtKey(Qt::Key_Plus), 24u);
    EXPECT_EQ(keyTable::xkbName(115), QStringLiteral("Home"));
    EXPECT_EQ(keyTable::xkbName(87), QStringLiteral("KP_5"));
    EXPECT_FALSE(keyTable::keyCodeForQtKey(Qt::Key_Print));
    EXPECT_FALSE(keyTable::keyCodeForQtKey(Qt::Key_Shift));
    EXPECT_FALSE(keyTable::keysym(10));
    EXPECT_FALSE(keyTable::qtKey(10));
}
