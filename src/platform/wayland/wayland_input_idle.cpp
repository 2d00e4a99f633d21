#include "platform/wayland/wayland_input_idle.h"

#include "platform/wayland/wayland_connection.h"

#include "ext-idle-notify-v1-client-protocol.h"
#include "idle-client-protocol.h"

#include <wayland-client.h>

namespace varnet {

WaylandInputIdle::WaylandInputIdle(std::shared_ptr<WaylandConnection> connection,
                                   std::chrono::seconds threshold)
    : m_connection(std::move(connection)), m_threshold(threshold) {
    wl_seat* seat = m_connection->seat();
    if (!seat)
        return;
    const auto timeout = uint32_t(std::chrono::milliseconds(m_threshold).count());
    if (auto* notifier = static_cast<ext_idle_notifier_v1*>(
            m_connection->bind("ext_idle_notifier_v1", &ext_idle_notifier_v1_interface, 1))) {
        m_notifier = reinterpret_cast<wl_proxy*>(notifier);
        auto* notification = ext_idle_notifier_v1_get_idle_notification(notifier, timeout, seat);
        static const ext_idle_notification_v1_listener listener = {
            reinterpret_cast<void (*)(void*, ext_idle_notification_v1*)>(&onIdle),
            reinterpret_cast<void (*)(void*, ext_idle_notification_v1*)>(&onResumed)};
        ext_idle_notification_v1_add_listener(notification, &listener, this);
        m_notification = reinterpret_cast<wl_proxy*>(notification);
    } else if (auto* idle = static_cast<org_kde_kwin_idle*>(
                   m_connection->bind("org_kde_kwin_idle", &org_kde_kwin_idle_interface, 1))) {
        m_kde = true;
        m_notifier = reinterpret_cast<wl_proxy*>(idle);
        auto* notification = org_kde_kwin_idle_get_idle_timeout(idle, seat, timeout);
        static const org_kde_kwin_idle_timeout_listener listener = {
            reinterpret_cast<void (*)(void*, org_kde_kwin_idle_timeout*)>(&onIdle),
            reinterpret_cast<void (*)(void*, org_kde_kwin_idle_timeout*)>(&onResumed)};
        org_kde_kwin_idle_timeout_add_listener(notification, &listener, this);
        m_notification = reinterpret_cast<wl_proxy*>(notification);
    }
}

WaylandInputIdle::~WaylandInputIdle() {
    m_connection->runAndWait([this] {
        if (m_kde) {
            if (m_notification)
                org_kde_kwin_idle_timeout_release(
                    reinterpret_cast<org_kde_kwin_idle_timeout*>(m_notification));
            if (m_notifier)
                org_kde_kwin_idle_destroy(reinterpret_cast<org_kde_kwin_idle*>(m_notifier));
        } else {
            if (m_notification)
                ext_idle_notification_v1_destroy(
                    reinterpret_cast<ext_idle_notification_v1*>(m_notification));
            if (m_notifier)
                ext_idle_notifier_v1_destroy(reinterpret_cast<ext_idle_notifier_v1*>(m_notifier));
        }
        wl_display_flush(m_connection->display());
    });
}

void WaylandInputIdle::onIdle(void* data, wl_proxy*) {
    auto* self = static_cast<WaylandInputIdle*>(data);
    self->m_idleSince = std::chrono::steady_clock::now().time_since_epoch().count();
}

void WaylandInputIdle::onResumed(void* data, wl_proxy*) {
    static_cast<WaylandInputIdle*>(data)->m_idleSince = 0;
}

double WaylandInputIdle::secondsSinceLastInput() const {
    const long long since = m_idleSince;
    if (since == 0)
        return 0;
    const auto idleFor =
        std::chrono::steady_clock::now() -
        std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(since));
    return std::chrono::duration<double>(m_threshold + idleFor).count();
}

} // namespace varnet
