#pragma once

#include "platform/linux/desktop_entry_index.h"
#include "platform/workspace.h"

#include <QByteArray>
#include <memory>

namespace varnet {

class X11Connection;

// The active window as the window manager reports it (_NET_ACTIVE_WINDOW), named by its
// Flatpak id, its .desktop entry or its WM_CLASS.
class X11Workspace : public Workspace {
public:
    explicit X11Workspace(std::shared_ptr<X11Connection> connection);

    std::optional<RunningApplication> frontmostApplication() const override;
    bool activate(const RunningApplication& app) override;

private:
    QByteArray property(uint32_t window, const QByteArray& name, uint32_t type) const;
    QString identifierOf(uint32_t window, long long pid) const;

    std::shared_ptr<X11Connection> m_connection;
    mutable DesktopEntryIndex m_entries;
};

} // namespace varnet
