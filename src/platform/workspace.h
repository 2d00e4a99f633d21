#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace varnet {

// An application with a window on the desktop.
struct RunningApplication {
    QString bundleID;      // the application's identifier (Flatpak id, .desktop name, WM_CLASS)
    uint64_t windowId = 0; // the top-level window to re-activate
    long long pid = 0;

    bool operator==(const RunningApplication&) const = default;
};

// The desktop's running applications.
class Workspace {
public:
    virtual ~Workspace() = default;
    // The application whose window is active; nothing when none is.
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
    // Brings the application's window to the front; false when that failed.
    virtual bool activate(const RunningApplication& app) = 0;
};

} // namespace varnet
