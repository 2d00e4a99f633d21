/*
 * Carries the panel's window requests to the window manager as EWMH client messages sent to the
 * root window. It also asks the server directly whether a compositing manager is running and
 * whether the X input focus lies within a given window. Every message goes through sendToRoot,
 * which fills a 32-bit client message and flushes it at once.
 */
#include "platform/x11/x11_panel_windows.h"

#include "platform/x11/x11_connection.h"

#include <QWindow>
#include <X11/Xlib.h>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace varnet {

namespace {

// The _NET_WM_STATE action value that adds the listed states.
constexpr uint32_t kStateAdd = 1;
// The source indication of a pager: window managers grant it without focus-stealing checks.
constexpr uint32_t kSourcePager = 2;

} // namespace

X11PanelWindows::X11PanelWindows(std::shared_ptr<X11Connection> connection)
    : m_connection(std::move(connection)) {}

bool X11PanelWindows::compositing() const {
    xcb_connection_t* c = m_connection->connection();
    const QByteArray name =
        "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(m_connection->display()));
    const uint32_t selection = uint32_t(m_connection->atom(name));
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr),
        &std::free);
    // Only presence matters: any owner window at all counts as a running compositor.
    return reply && reply->owner != XCB_NONE;
}

void X11PanelWindows::keepOutOfTaskbar(QWindow& window) {
    // Both skip states change in one message; the fourth word gives the source indication of a
    // normal application.
    const uint32_t data[5] = {kStateAdd, uint32_t(m_connection->atom("_NET_WM_STATE_SKIP_TASKBAR")),
                              uint32_t(m_connection->atom("_NET_WM_STATE_SKIP_PAGER")), 1, 0};
    sendToRoot(uint32_t(window.winId()), "_NET_WM_STATE", data);
}

void X11PanelWindows::activateAsPager(QWindow& window) {
    // The timestamp is XCB_CURRENT_TIME, and the window currently active is left as 0.
    const uint32_t data[5] = {kSourcePager, XCB_CURRENT_TIME, 0, 0, 0};
    sendToRoot(uint32_t(window.winId()), "_NET_ACTIVE_WINDOW", data);
}

bool X11PanelWindows::hasFocus(QWindow& window) {
    xcb_connection_t* c = m_connection->connection();
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
    // PointerRoot and None both mean that no window holds the focus explicitly, so the panel
    // cannot have it.
    if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return false;
    const auto target = uint32_t(window.winId());
    const auto root = uint32_t(m_connection->rootWindow());
    // Walk up from the focused window: the focus may rest on a child of ours.
    for (uint32_t current = focus->focus; current != XCB_NONE && current != root;) {
        if (current == target)
            return true;
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr), &std::free);
        // A failed tree query, for example on a window that was destroyed meanwhile, counts as not
        // focused.
        if (!tree)
            return false;
        current = tree->parent;
    }
    return false;
}

void X11PanelWindows::sendToRoot(uint32_t window, const QByteArray& type,
                                 const uint32_t (&data)[5]) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = uint32_t(m_connection->atom(type));
    for (int i = 0; i < 5; ++i)
        event.data.data32[i] = data[i];
    // Propagate is off. The substructure masks make the message reach a window manager that
    // selects redirect on the root, as EWMH expects for these requests.
    xcb_send_event(m_connection->connection(), 0, uint32_t(m_connection->rootWindow()),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(m_connection->connection());
}

} // namespace varnet
