/*
 * Registers global shortcuts as passive key grabs on the root window and reports presses through
 * onPressed, by filtering Qt's native xcb events against m_grabs. Several ids may share one key
 * combination, so the server-side grab is removed only once no id still uses it. The event filter
 * is installed on the first grab whose key exists and removed on destruction.
 */
#include "platform/x11/x11_hot_keys.h"

#include "core/key_table.h"
#include "platform/x11/x11_connection.h"

#include <QCoreApplication>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace varnet {

namespace {
// Returned by grab() when the key has no keycode on this keyboard; it matches the X BadValue error
// code.
constexpr int kBadValue = 2;
// The modifiers a grab matches on; the lock modifiers are grabbed as variants instead.
constexpr unsigned kRelevantModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 |
                                        XCB_MOD_MASK_2 | XCB_MOD_MASK_3 | XCB_MOD_MASK_4 |
                                        XCB_MOD_MASK_5;
} // namespace

X11HotKeys::X11HotKeys(std::shared_ptr<X11Connection> connection)
    : m_connection(std::move(connection)), m_keyboard(X11Keyboard::query(m_connection->display())) {
}

X11HotKeys::~X11HotKeys() {
    if (m_filterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    // release() erases the entry it is given, so the loop always advances.
    while (!m_grabs.empty())
        release(m_grabs.begin()->first);
}

std::vector<unsigned> X11HotKeys::lockVariants(unsigned modifiers) const {
    // Example: with Num Lock at Mod2 (0x10) and Shift as the modifier (0x01), the variants are
    // 0x01, 0x03, 0x11 and 0x13. Without a Num Lock mask there are only the first two.
    std::vector<unsigned> variants{modifiers, modifiers | XCB_MOD_MASK_LOCK};
    if (m_keyboard.numLockMask != 0) {
        variants.push_back(modifiers | m_keyboard.numLockMask);
        variants.push_back(modifiers | m_keyboard.numLockMask | XCB_MOD_MASK_LOCK);
    }
    return variants;
}

int X11HotKeys::grab(uint32_t id, uint32_t keyCode, uint32_t modifiers) {
    const auto keysym = keyTable::keysym(keyCode);
    const KeyCode keycode = keysym ? XKeysymToKeycode(m_connection->display(), *keysym) : 0;
    if (keycode == 0)
        return kBadValue; // no such key on this keyboard
    if (!m_filterInstalled && QCoreApplication::instance()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filterInstalled = true;
    }

    Grab grab{static_cast<uint8_t>(keycode), m_keyboard.maskFor(modifiers)};
    xcb_connection_t* c = m_connection->connection();
    const auto root = static_cast<xcb_window_t>(m_connection->rootWindow());
    const auto variants = lockVariants(grab.modifiers);
    std::vector<xcb_void_cookie_t> cookies;
    for (const unsigned mods : variants)
        cookies.push_back(xcb_grab_key_checked(c, 1, root, static_cast<uint16_t>(mods),
                                               grab.keycode, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
    // Every cookie is checked even after a failure, so that each error reply is freed; the first
    // error code becomes the result.
    int status = 0;
    for (const auto& cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            if (status == 0)
                status = error->error_code;
            free(error);
        }
    }
    if (status != 0) {
        // Nothing stays half-grabbed.
        if (!sharedWithAnother(id, grab))
            ungrab(grab, variants.size());
        return status;
    }
    // Only a grab that succeeded for every variant is recorded under its id.
    m_grabs[id] = grab;
    return 0;
}

bool X11HotKeys::sharedWithAnother(uint32_t id, const Grab& grab) const {
    for (const auto& [other, held] : m_grabs)
        if (other != id && held.keycode == grab.keycode && held.modifiers == grab.modifiers)
            return true;
    return false;
}

void X11HotKeys::ungrab(const Grab& grab, size_t variants) {
    const auto root = static_cast<xcb_window_t>(m_connection->rootWindow());
    const auto all = lockVariants(grab.modifiers);
    // Releases the first `variants` entries, in the same order that lockVariants produced them for
    // the grab.
    for (size_t i = 0; i < variants && i < all.size(); ++i)
        xcb_ungrab_key(m_connection->connection(), grab.keycode, root,
                       static_cast<uint16_t>(all[i]));
    xcb_flush(m_connection->connection());
}

void X11HotKeys::release(uint32_t id) {
    const auto it = m_grabs.find(id);
    if (it == m_grabs.end())
        return;
    const Grab grab = it->second;
    m_grabs.erase(it);
    // The server keeps one grab per combination; another id may still need it.
    if (!sharedWithAnother(id, grab))
        ungrab(grab, lockVariants(grab.modifiers).size());
}

bool X11HotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client; masking it off lets such events match as
    // well.
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    // The grab reports to our own windows too: a window of ours that took the focus while the
    // shortcut was held (the panel) receives its release, and the key must not stay down.
    if (key->event != m_connection->rootWindow() && type != XCB_KEY_RELEASE)
        return false;
    // Caps Lock lies outside kRelevantModifiers and the Num Lock bit is cleared, so a press made
    // with either lock on still compares equal to the stored mask.
    const unsigned state = key->state & kRelevantModifiers & ~m_keyboard.numLockMask;
    bool handled = false;
    for (auto& [id, grab] : m_grabs) {
        if (grab.keycode != key->detail)
            continue;
        // A release clears the down state of every grab on that keycode, whatever the modifiers.
        // It is consumed only when it came to the root window, so a focused window of ours still
        // sees it.
        if (type == XCB_KEY_RELEASE) {
            grab.down = false;
            grab.releasedAt = key->time;
            handled = key->event == m_connection->rootWindow();
            continue;
        }
        if (state != grab.modifiers)
            continue;
        handled = true;
        // Example: while the key is held, the server may send a release at time T followed by a
        // press at T. Since releasedAt equals T, that press is treated as a repeat and onPressed
        // is not called again.
        const bool repeat = grab.down || (grab.releasedAt != 0 && key->time == grab.releasedAt);
        grab.down = true;
        if (!repeat && onPressed)
            onPressed(id);
    }
    // Returning true keeps Qt from delivering the event any further.
    return handled;
}

} // namespace varnet
