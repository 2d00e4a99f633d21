#pragma once

#include <QIcon>
#include <QString>
#include <optional>

namespace varnet {

// Installed applications by identifier (.desktop entries on XDG_DATA_DIRS).
class AppDirectory {
public:
    struct Entry {
        QString name;
        QString iconName;
        QString desktopFilePath;
    };
    virtual ~AppDirectory() = default;
    virtual std::optional<Entry> lookup(const QString& bundleID) const = 0;
    virtual QIcon icon(const QString& bundleID) const = 0;
};

} // namespace varnet
