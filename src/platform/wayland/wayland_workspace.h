#pragma once

#include "platform/linux/desktop_entry_index.h"
#include "platform/workspace.h"

#include <QString>
#include <map>
#include <memory>
#include <mutex>

struct wl_proxy;
struct wl_array;

namespace varnet {

class WaylandConnection;

// The active application as the compositor tells it through wlr foreign-toplevel management,
// its app id mapped to a .desktop id like a window class on X11. Where the compositor does
// not offer the protocol no application is ever frontmost, which only means copies carry no
// source application.
class WaylandWorkspace : public Workspace {
public:
    explicit WaylandWorkspace(std::shared_ptr<WaylandConnection> connection);
    ~WaylandWorkspace() override;

    bool available() const { return m_manager != nullptr; }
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

    std::shared_ptr<WaylandConnection> m_connection;
    wl_proxy* m_manager = nullptr;
    uint64_t m_nextId = 1;
    mutable std::mutex m_mutex; // the toplevels change on the connection's thread
    std::map<wl_proxy*, Toplevel> m_toplevels;
    mutable DesktopEntryIndex m_entries;
};

} // namespace varnet
