#include "platform/wayland/wayland_workspace.h"

#include "core/logging.h"
#include "platform/wayland/wayland_connection.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <wayland-client.h>

namespace varnet {

namespace {

template <typename Function> auto asListener(Function function) {
    return reinterpret_cast<void (*)()>(function);
}

} // namespace

WaylandWorkspace::WaylandWorkspace(std::shared_ptr<WaylandConnection> connection)
    : m_connection(std::move(connection)) {
    auto* manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(m_connection->bind(
        "zwlr_foreign_toplevel_manager_v1", &zwlr_foreign_toplevel_manager_v1_interface, 3));
    if (!manager) {
        if (bindPlasma()) {
            qCInfo(log::capture, "active application from org_kde_plasma_window_management");
        } else {
            qCInfo(log::capture,
                   "the compositor tells no client its active window (no "
                   "zwlr_foreign_toplevel_manager_v1; KWin lists "
                   "org_kde_plasma_window_management only to programs whose installed "
                   ".desktop entry names it); copies carry no source application");
        }
        return;
    }
    qCInfo(log::capture, "active application from zwlr_foreign_toplevel_manager_v1");
    m_manager = reinterpret_cast<wl_proxy*>(manager);
    static void (*const listener[])() = {asListener(&onToplevel), asListener(&onFinished)};
    wl_proxy_add_listener(m_manager, const_cast<void (**)()>(listener), this);
}

WaylandWorkspace::~WaylandWorkspace() {
    m_connection->runAndWait([this] {
        if (m_plasma) {
            releasePlasma();
            wl_display_flush(m_connection->display());
            return;
        }
        for (auto& [handle, toplevel] : m_toplevels)
            zwlr_foreign_toplevel_handle_v1_destroy(
                reinterpret_cast<zwlr_foreign_toplevel_handle_v1*>(handle));
        m_toplevels.clear();
        if (m_manager)
            zwlr_foreign_toplevel_manager_v1_stop(
                reinterpret_cast<zwlr_foreign_toplevel_manager_v1*>(m_manager));
        // The manager goes with the connection: after `stop` the compositor still sends
        // `finished`, which must find no listener pointing here.
        if (m_manager)
            wl_proxy_set_user_data(m_manager, nullptr);
        wl_display_flush(m_connection->display());
    });
}

void WaylandWorkspace::onToplevel(void* data, wl_proxy*, wl_proxy* handle) {
    auto* self = static_cast<WaylandWorkspace*>(data);
    if (!self)
        return;
    static void (*const listener[])() = {
        asListener(&onTitle), asListener(&onAppId), asListener(&onOutput), asListener(&onOutput),
        asListener(&onState), asListener(&onDone),  asListener(&onClosed), asListener(&onParent)};
    wl_proxy_add_listener(handle, const_cast<void (**)()>(listener), self);
    std::lock_guard lock(self->m_mutex);
    self->m_toplevels[handle].id = self->m_nextId++;
}

void WaylandWorkspace::onFinished(void* data, wl_proxy* manager) {
    auto* self = static_cast<WaylandWorkspace*>(data);
    wl_proxy_destroy(manager);
    if (self)
        self->m_manager = nullptr;
}

void WaylandWorkspace::onTitle(void*, wl_proxy*, const char*) {}
void WaylandWorkspace::onOutput(void*, wl_proxy*, wl_proxy*) {}
void WaylandWorkspace::onParent(void*, wl_proxy*, wl_proxy*) {}

void WaylandWorkspace::onAppId(void* data, wl_proxy* handle, const char* appId) {
    auto* self = static_cast<WaylandWorkspace*>(data);
    std::lock_guard lock(self->m_mutex);
    self->m_toplevels[handle].pendingAppId = QString::fromUtf8(appId);
}

void WaylandWorkspace::onState(void* data, wl_proxy* handle, wl_array* state) {
    auto* self = static_cast<WaylandWorkspace*>(data);
    bool activated = false;
    const auto* states = static_cast<const uint32_t*>(state->data);
    for (size_t i = 0; i < state->size / sizeof(uint32_t); ++i)
        activated = activated || states[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
    std::lock_guard lock(self->m_mutex);
    self->m_toplevels[handle].pendingActivated = activated;
}

void WaylandWorkspace::onDone(void* data, wl_proxy* handle) {
    auto* self = static_cast<WaylandWorkspace*>(data);
    std::lock_guard lock(self->m_mutex);
    Toplevel& toplevel = self->m_toplevels[handle];
    toplevel.appId = toplevel.pendingAppId;
    toplevel.activated = toplevel.pendingActivated;
}

void WaylandWorkspace::onClosed(void* data, wl_proxy* handle) {
    auto* self = static_cast<WaylandWorkspace*>(data);
    {
        std::lock_guard lock(self->m_mutex);
        self->m_toplevels.erase(handle);
    }
    zwlr_foreign_toplevel_handle_v1_destroy(
        reinterpret_cast<zwlr_foreign_toplevel_handle_v1*>(handle));
}

std::optional<RunningApplication> WaylandWorkspace::frontmostApplication() const {
    QString appId;
    uint64_t id = 0;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [handle, toplevel] : m_toplevels) {
            if (toplevel.activated && !toplevel.appId.isEmpty()) {
                appId = toplevel.appId;
                id = toplevel.id;
                break;
            }
        }
    }
    if (appId.isEmpty())
        return std::nullopt;
    // App ids are meant to be .desktop ids already; older toolkits send a window class.
    const QString bundleID = m_entries.idForWindowClass(appId, appId).value_or(appId);
    return RunningApplication{bundleID, id, 0};
}

bool WaylandWorkspace::activate(const RunningApplication& app) {
    if (!m_plasma && (!m_manager || !m_connection->seat()))
        return false;
    bool found = false;
    m_connection->runAndWait([&] {
        std::lock_guard lock(m_mutex);
        for (const auto& [handle, toplevel] : m_toplevels) {
            if (toplevel.id != app.windowId)
                continue;
            found = true;
            if (m_plasma)
                activatePlasma(handle);
            else
                zwlr_foreign_toplevel_handle_v1_activate(
                    reinterpret_cast<zwlr_foreign_toplevel_handle_v1*>(handle),
                    m_connection->seat());
        }
        wl_display_flush(m_connection->display());
    });
    return found;
}

} // namespace varnet
