#pragma once

#include "platform/input_idle.h"

#include <atomic>
#include <chrono>
#include <memory>

struct wl_proxy;

namespace varnet {

class WaylandConnection;

// Input idle time as the compositor tells it: ext-idle-notify-v1, else KDE's idle protocol.
// Both only say when the user has been idle for a given time and when input resumed, so the
// time is exact from that threshold on and reads as 0 below it, which is all a cadence
// switched at the threshold needs.
class WaylandInputIdle : public InputIdle {
public:
    // Nothing is bound when the compositor offers neither protocol; the user then counts as
    // always active.
    WaylandInputIdle(std::shared_ptr<WaylandConnection> connection, std::chrono::seconds threshold);
    ~WaylandInputIdle() override;

    double secondsSinceLastInput() const override;
    bool available() const { return m_notification != nullptr; }

private:
    static void onIdle(void* data, wl_proxy* notification);
    static void onResumed(void* data, wl_proxy* notification);

    std::shared_ptr<WaylandConnection> m_connection;
    std::chrono::seconds m_threshold;
    wl_proxy* m_notifier = nullptr;
    wl_proxy* m_notification = nullptr;
    bool m_kde = false;
    // Steady-clock ticks of the moment the idle event arrived; 0 while the user is active.
    std::atomic<long long> m_idleSince{0};
};

} // namespace varnet
