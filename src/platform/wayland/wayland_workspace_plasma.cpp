// The Plasma window-management side of WaylandWorkspace.
#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_workspace.h"

#include "plasma-window-management-client-protocol.h"

#include <wayland-client.h>

namespace varnet {

namespace {

constexpr uint32_t kPlasmaVersion = 16;

wl_proxy* asProxy(org_kde_plasma_window* window) {
    return reinterpret_cast<wl_proxy*>(window);
}

} // namespace

bool WaylandWorkspace::bindPlasma() {
    m_plasma = static_cast<org_kde_plasma_window_management*>(
        m_connection->bind("org_kde_plasma_window_management",
                           &org_kde_plasma_window_management_interface, kPlasmaVersion));
    if (!m_plasma)
        return false;
    static const org_kde_plasma_window_management_listener listener = {
        .show_desktop_changed = [](void*, org_kde_plasma_window_management*, uint32_t) {},
        .window = &onPlasmaWindow,
        .stacking_order_changed = [](void*, org_kde_plasma_window_management*, wl_array*) {},
        .stacking_order_uuid_changed = [](void*, org_kde_plasma_window_management*, const char*) {},
        .window_with_uuid = &onPlasmaWindowWithUuid,
    };
    org_kde_plasma_window_management_add_listener(m_plasma, &listener, this);
    return true;
}

// On the connection's thread.
void WaylandWorkspace::releasePlasma() {
    std::lock_guard lock(m_mutex);
    for (auto& [handle, toplevel] : m_toplevels)
        org_kde_plasma_window_destroy(reinterpret_cast<org_kde_plasma_window*>(handle));
    m_toplevels.clear();
    // The manager has no destructor request; it goes with the connection, listening to no one.
    wl_proxy_set_user_data(reinterpret_cast<wl_proxy*>(m_plasma), nullptr);
}

void WaylandWorkspace::activatePlasma(wl_proxy* window) {
    org_kde_plasma_window_set_state(reinterpret_cast<org_kde_plasma_window*>(window),
                                    ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE,
                                    ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE);
}

// Announced by number before version 13, by uuid from then on; each window comes once.
void WaylandWorkspace::onPlasmaWindow(void* data, org_kde_plasma_window_management* manager,
                                      uint32_t id) {
    auto* self = static_cast<WaylandWorkspace*>(data);
    if (!self || wl_proxy_get_version(reinterpret_cast<wl_proxy*>(manager)) >=
                     ORG_KDE_PLASMA_WINDOW_MANAGEMENT_WINDOW_WITH_UUID_SINCE_VERSION)
        return;
    self->addPlasmaWindow(org_kde_plasma_window_management_get_window(manager, id));
}

void WaylandWorkspace::onPlasmaWindowWithUuid(void* data, org_kde_plasma_window_management* manager,
                                              uint32_t, const char* uuid) {
    auto* self = static_cast<WaylandWorkspace*>(data);
    if (self)
        self->addPlasmaWindow(org_kde_plasma_window_management_get_window_by_uuid(manager, uuid));
}

void WaylandWorkspace::addPlasmaWindow(org_kde_plasma_window* window) {
    static const org_kde_plasma_window_listener listener = {
        .title_changed = [](void*, org_kde_plasma_window*, const char*) {},
        .app_id_changed = &onPlasmaAppId,
        .state_changed = &onPlasmaState,
        .virtual_desktop_changed = [](void*, org_kde_plasma_window*, int32_t) {},
        .themed_icon_name_changed = [](void*, org_kde_plasma_window*, const char*) {},
        .unmapped = &onPlasmaUnmapped,
        .initial_state = [](void*, org_kde_plasma_window*) {},
        .parent_window = [](void*, org_kde_plasma_window*, org_kde_plasma_window*) {},
        .geometry = [](void*, org_kde_plasma_window*, int32_t, int32_t, uint32_t, uint32_t) {},
        .icon_changed = [](void*, org_kde_plasma_window*) {},
        .pid_changed = [](void*, org_kde_plasma_window*, uint32_t) {},
        .virtual_desktop_entered = [](void*, org_kde_plasma_window*, const char*) {},
        .virtual_desktop_left = [](void*, org_kde_plasma_window*, const char*) {},
        .application_menu = [](void*, org_kde_plasma_window*, const char*, const char*) {},
        .activity_entered = [](void*, org_kde_plasma_window*, const char*) {},
        .activity_left = [](void*, org_kde_plasma_window*, const char*) {},
        .resource_name_changed = [](void*, org_kde_plasma_window*, const char*) {},
    };
    org_kde_plasma_window_add_listener(window, &listener, this);
    std::lock_guard lock(m_mutex);
    m_toplevels[asProxy(window)].id = m_nextId++;
}

void WaylandWorkspace::onPlasmaAppId(void* data, org_kde_plasma_window* window, const char* appId) {
    auto* self = static_cast<WaylandWorkspace*>(data);
    std::lock_guard lock(self->m_mutex);
    self->m_toplevels[asProxy(window)].appId = QString::fromUtf8(appId);
}

void WaylandWorkspace::onPlasmaState(void* data, org_kde_plasma_window* window, uint32_t flags) {
    auto* self = static_cast<WaylandWorkspace*>(data);
    std::lock_guard lock(self->m_mutex);
    self->m_toplevels[asProxy(window)].activated =
        (flags & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE) != 0;
}

void WaylandWorkspace::onPlasmaUnmapped(void* data, org_kde_plasma_window* window) {
    auto* self = static_cast<WaylandWorkspace*>(data);
    {
        std::lock_guard lock(self->m_mutex);
        self->m_toplevels.erase(asProxy(window));
    }
    org_kde_plasma_window_destroy(window);
}

} // namespace varnet
