/*
 * Reports the seconds since the last user input by querying the MIT-SCREEN-SAVER extension on the
 * root window. Whether the extension exists is checked only once, at construction.
 */
#include "platform/x11/x11_input_idle.h"

#include "platform/x11/x11_connection.h"

#include <cstdlib>
#include <xcb/screensaver.h>

namespace varnet {

X11InputIdle::X11InputIdle(std::shared_ptr<X11Connection> connection)
    : m_connection(std::move(connection)),
      m_available(m_connection->hasExtension("MIT-SCREEN-SAVER")) {}

double X11InputIdle::secondsSinceLastInput() const {
    if (!m_available)
        return 0;
    xcb_connection_t* c = m_connection->connection();
    xcb_screensaver_query_info_reply_t* info = xcb_screensaver_query_info_reply(
        c, xcb_screensaver_query_info(c, uint32_t(m_connection->rootWindow())), nullptr);
    // A failed query reads as no idle time, the same answer as a server without the extension.
    if (!info)
        return 0;
    const double seconds = info->ms_since_user_input / 1000.0;
    std::free(info);
    return seconds;
}

} // namespace varnet
