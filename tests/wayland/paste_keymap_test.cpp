#include "platform/wayland/paste_keymap.h"

#include <gtest/gtest.h>
#include <memory>
#include <xkbcommon/xkbcommon.h>

namespace varnet {
namespace {

// The XKB text a keyboard with these layouts announces.
QByteArray keymapText(const char* layouts) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    const xkb_rule_names names = {"evdev", "pc105", layouts, "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    std::unique_ptr<char, decltype(&free)> text(
        xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1), &free);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return QByteArray(text.get());
}

TEST(PasteKeymap, FindsTheKeyThatTypesVInTheUsersLayoutOrFallsBackToOurOwn) {
    constexpr uint32_t kKeyV = 47, kKeyDot = 52, kKeyInsert = 110;
    struct Case {
        const char* layouts; // nullptr: the seat has no keyboard
        uint32_t key;
        uint32_t layout;
        bool ownKeymap;
    };
    const Case cases[] = {
        {nullptr, kKeyV, 0, true}, {"us", kKeyV, 0, false},    {"dvorak", kKeyDot, 0, false},
        {"ru", kKeyV, 0, true},    {"ru,us", kKeyV, 1, false}, {"de", kKeyV, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layouts ? c.layouts : "no keyboard");
        const std::optional<QByteArray> user =
            c.layouts ? std::optional(keymapText(c.layouts)) : std::nullopt;
        const std::optional<PasteKeymap> chosen = PasteKeymap::choose(user);
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(chosen->vKey, c.key);
        EXPECT_EQ(chosen->layout, c.layout);
        EXPECT_EQ(chosen->ownKeymap, c.ownKeymap);
        EXPECT_NE(chosen->control, 0u);
        EXPECT_NE(chosen->shift, 0u);
        EXPECT_NE(chosen->control, chosen->shift);
        // Shift+Insert for xterm and its kin: Insert is on the same key in every layout.
        EXPECT_EQ(chosen->insertKey, kKeyInsert);
        // The user's own keymap goes up unchanged, so applications see no switch.
        if (!c.ownKeymap)
            EXPECT_EQ(chosen->text, PasteKeymap::normalized(*user));
    }
}

TEST(PasteKeymap, KeymapThatDoesNotCompileCountsAsNone) {
    const std::optional<PasteKeymap> chosen = PasteKeymap::choose(QByteArray("xkb_keymap {"));
    ASSERT_TRUE(chosen.has_value());
    EXPECT_TRUE(chosen->ownKeymap);
    EXPECT_TRUE(PasteKeymap::normalized("not a keymap").isEmpty());
}

} // namespace
} // namespace varnet
