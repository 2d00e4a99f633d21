/*
 * Picks an XKB keymap in which a paste shortcut can be typed. choose() first compiles the user's
 * keymap, if one is given, and looks for a key that yields "v" on its first level in a keymap that
 * defines both Control and Shift. If that fails, it falls back to a built-in US layout and sets
 * ownKeymap. The result carries the key, layout, modifier masks, the Insert key and the keymap
 * re-serialized as text. normalized() returns XKB's own serialization of a keymap text, or an
 * empty array when the text does not compile.
 */
#include "platform/wayland/paste_keymap.h"

#include <algorithm>
#include <memory>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon-names.h>
#include <xkbcommon/xkbcommon.h>

namespace varnet {

namespace {

struct ContextFree {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct KeymapFree {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
using Context = std::unique_ptr<xkb_context, ContextFree>;
using Keymap = std::unique_ptr<xkb_keymap, KeymapFree>;

Context newContext() {
    // The environment's XKB_DEFAULT_* must not change our own keymap.
    return Context(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
}

Keymap compile(xkb_context* context, const QByteArray& text) {
    return Keymap(xkb_keymap_new_from_buffer(context, text.constData(), size_t(text.size()),
                                             XKB_KEYMAP_FORMAT_TEXT_V1,
                                             XKB_KEYMAP_COMPILE_NO_FLAGS));
}

// xkb_keymap_get_as_string returns malloc'd memory, hence free as the deleter. A failed
// serialization yields an empty array.
QByteArray asText(xkb_keymap* keymap) {
    std::unique_ptr<char, decltype(&free)> text(
        xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1), &free);
    return text ? QByteArray(text.get()) : QByteArray();
}

uint32_t maskOf(xkb_keymap* keymap, const char* name) {
    const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, name);
    // For example, a modifier at index 2 gives mask 4. A name the keymap lacks gives 0, and findV
    // refuses a keymap where that happens.
    return index == XKB_MOD_INVALID ? 0 : uint32_t(1) << index;
}

// The first key whose first level in the layout is the keysym; 0 when none is. Evdev key codes
// are XKB's less 8.
uint32_t findKey(xkb_keymap* keymap, xkb_layout_index_t layout, xkb_keysym_t wanted) {
    const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
    // Starting no lower than 8 keeps key - 8 from wrapping below zero.
    for (xkb_keycode_t key = std::max<xkb_keycode_t>(xkb_keymap_min_keycode(keymap), 8);
         key <= last; ++key) {
        // A key with fewer layouts (Insert has one for all) wraps round to them, as XKB does.
        const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap, key);
        if (layouts == 0)
            continue;
        const xkb_keysym_t* syms = nullptr;
        // Only level 0 is searched, so shifted symbols don't count. For example, layout 2 on a key
        // with one layout reads layout 2 % 1 = 0.
        const int count = xkb_keymap_key_get_syms_by_level(keymap, key, layout % layouts, 0, &syms);
        for (int i = 0; i < count; ++i)
            if (syms[i] == wanted)
                return key - 8;
    }
    // No Insert key is not an error: findV still returns its result with insertKey 0.
    return 0;
}

// The first key that types "v" on its first level, layouts in order; nothing when none does.
std::optional<PasteKeymap> findV(xkb_keymap* keymap) {
    const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts(keymap);
    // Layouts are the outer loop, so a "v" in an earlier layout wins over a lower key code in a
    // later one.
    for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
        for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= last; ++key) {
            // Unlike findKey, a key lacking this layout is skipped rather than wrapped round.
            if (layout >= xkb_keymap_num_layouts_for_key(keymap, key))
                continue;
            const xkb_keysym_t* syms = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap, key, layout, 0, &syms);
            for (int i = 0; i < count; ++i) {
                // Evdev key codes are XKB's less 8.
                if (syms[i] == XKB_KEY_v && key >= 8) {
                    PasteKeymap found;
                    found.vKey = key - 8;
                    found.layout = layout;
                    found.control = maskOf(keymap, XKB_MOD_NAME_CTRL);
                    found.shift = maskOf(keymap, XKB_MOD_NAME_SHIFT);
                    found.insertKey = findKey(keymap, layout, XKB_KEY_Insert);
                    // A "v" is accepted only when the keymap has both Control and Shift. Otherwise
                    // the scan goes on, and the same masks will fail for every later key too.
                    if (found.control != 0 && found.shift != 0)
                        return found;
                }
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<PasteKeymap> PasteKeymap::choose(const std::optional<QByteArray>& userKeymap) {
    const Context context = newContext();
    if (!context)
        return std::nullopt;
    if (userKeymap) {
        // A user keymap that fails to compile, or has no usable "v", falls through to the built-in
        // layout.
        if (const Keymap keymap = compile(context.get(), *userKeymap)) {
            if (std::optional<PasteKeymap> found = findV(keymap.get())) {
                // text is XKB's re-serialization of the compiled keymap, not the user's bytes.
                found->text = asText(keymap.get());
                return found;
            }
        }
    }
    // The rules are evdev, model pc105 and layout us, with empty variant and options.
    const xkb_rule_names us = {"evdev", "pc105", "us", "", ""};
    const Keymap own(xkb_keymap_new_from_names(context.get(), &us, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!own)
        return std::nullopt;
    std::optional<PasteKeymap> found = findV(own.get());
    if (found) {
        found->text = asText(own.get());
        found->ownKeymap = true;
    }
    return found;
}

QByteArray PasteKeymap::normalized(const QByteArray& text) {
    const Context context = newContext();
    // A context or compile failure yields an empty array rather than an error.
    const Keymap keymap = context ? compile(context.get(), text) : Keymap();
    return keymap ? asText(keymap.get()) : QByteArray();
}

} // namespace varnet
