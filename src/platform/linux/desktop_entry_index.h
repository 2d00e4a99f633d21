#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <vector>

namespace varnet {

// The installed .desktop entries on XDG_DATA_HOME and XDG_DATA_DIRS, for naming the
// application behind a window by its WM_CLASS.
class DesktopEntryIndex {
public:
    // The desktop file id (without ".desktop") of the entry whose StartupWMClass, or else whose
    // file name, matches the window's class or instance name.
    std::optional<QString> idForWindowClass(const QString& instance, const QString& className);

private:
    struct Entry {
        QString id;
        QString startupWMClass;
    };
    void rescanIfStale();

    std::vector<Entry> m_entries;
    std::chrono::steady_clock::time_point m_scannedAt{};
    bool m_scanned = false;
};

} // namespace varnet
