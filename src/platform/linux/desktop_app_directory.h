#pragma once

#include "platform/app_directory.h"
#include "platform/linux/desktop_entry_index.h"

namespace varnet {

// Applications by their .desktop entries: the entry whose file name is the identifier (or, as
// the workspace names windows, whose StartupWMClass or file name matches it), with its localised
// Name= and its Icon= looked up in the icon theme or read from the path it gives.
class DesktopAppDirectory : public AppDirectory {
public:
    std::optional<Entry> lookup(const QString& bundleID) const override;
    QIcon icon(const QString& bundleID) const override;

private:
    mutable DesktopEntryIndex m_index;
};

} // namespace varnet
