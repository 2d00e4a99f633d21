#pragma once

#include "platform/linux/desktop_entry_index.h"
#include "platform/workspace.h"

#include <QString>
#include <map>
#include <memory>
#include <mutex>

struct wl_proxy;
struct wl_array;
struct org_kde_plasma_window_management;
struct org_kde_plasma_window;

namespace varnet {

class WaylandConnection;

// The active application as the compositor tells it, through wlr foreign-toplevel management
// or else Plasma window management (KWin lets a client bind it only when its installed
// .desktop entry asks for it), its app id mapped to a .desktop id like a window class on
// X11. Where the compositor tells neither no application is ever frontmost, which only means
// copies carry no source application.
class WaylandWorkspace : public Workspace {
public:
    explicit WaylandWorkspace(std::shared_ptr<WaylandConnection> connection);
    ~WaylandWorkspace() override;

    bool available() const { return m_manager != nullptr || m_plasma != nullptr; }
    std::optional<RunningApplication> frontmostApplication() const override;
    bool activate(const RunningApplication& app) override;

private:
    struct Toplevel {
        uint64_t id = 0;
        QString appId;
        bool activated = false;
        // Properties arrive one by one and take effect together on `done`.
        QString pendingAppId;
        bool pendingActivated = false;
    };

    static void onToplevel(void* data, wl_proxy* manager, wl_proxy* handle);
    static void onFinished(void* data, wl_proxy* manager);
    static void onTitle(void* data, wl_proxy* handle, const char* title);
    static void onAppId(void* data, wl_proxy* handle, const char* appId);
    static void onOutput(void* data, wl_proxy* handle, wl_proxy* output);
    static void onState(void* data, wl_proxy* handle, wl_array* state);
    static void onDone(void* data, wl_proxy* handle);
    static void onClosed(void* data, wl_proxy* handle);
    static void onParent(void* data, wl_proxy* handle, wl_proxy* parent);

    // Plasma window management (wayland_workspace_plasma.cpp): windows are announced by the
    // manager and report their app id and state one by one, each taking effect at once.
    bool bindPlasma();
    void releasePlasma();
    void activatePlasma(wl_proxy* window);
    static void onPlasmaWindow(void* data, org_kde_plasma_window_management* manager, uint32_t id);
    static void onPlasmaWindowWithUuid(void* data, org_kde_plasma_window_management* manager,
                                       uint32_t id, const char* uuid);
    void addPlasmaWindow(org_kde_plasma_window* window);
    static void onPlasmaAppId(void* data, org_kde_plasma_window* window, const char* appId);
    static void onPlasmaState(void* data, org_kde_plasma_window* window, uint32_t flags);
    static void onPlasmaUnmapped(void* data, org_kde_plasma_window* window);

    std::shared_ptr<WaylandConnection> m_connection;
    wl_proxy* m_manager = nullptr;
    org_kde_plasma_window_management* m_plasma = nullptr;
    uint64_t m_nextId = 1;
    mutable std::mutex m_mutex; // the toplevels change on the connection's thread
    std::map<wl_proxy*, Toplevel> m_toplevels;
    mutable DesktopEntryIndex m_entries;
};

} // namespace varnet
