#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <vector>

namespace varnet {

// The installed .desktop entries on XDG_DATA_HOME and XDG_DATA_DIRS, by desktop file id (the
// path below "applications" with "/" written as "-", without ".desktop"); an earlier folder
// overrides the same id in a later one.
class DesktopEntryIndex {
public:
    // The desktop file id of the entry whose StartupWMClass, or else whose file name, matches
    // the window's class or instance name.
    std::optional<QString> idForWindowClass(const QString& instance, const QString& className);
    // The file of the entry for an application identifier: the entry of that id, else the one
    // a window of that class would be named by.
    std::optional<QString> pathForID(const QString& id);

private:
    struct Entry {
        QString id;
        QString path;
        QString startupWMClass;
    };
    void rescanIfStale();

    std::vector<Entry> m_entries;
    std::chrono::steady_clock::time_point m_scannedAt{};
    bool m_scanned = false;
};

} // namespace varnet
