#include "platform/linux/desktop_entry_index.h"

#include "platform/linux/desktop_entry.h"
#include "platform/linux/xdg_data_dirs.h"

#include <QDir>
#include <QDirIterator>
#include <QSet>

namespace varnet {

namespace {

// Entries are installed rarely; a minute-old view is fresh enough for naming windows.
constexpr std::chrono::seconds kRescanAfter{60};

} // namespace

std::optional<QString> DesktopEntryIndex::idForWindowClass(const QString& instance,
                                                           const QString& className) {
    rescanIfStale();
    const QStringList names = {className, instance};
    for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive})
        for (const QString& name : names)
            for (const Entry& entry : m_entries)
                if (!name.isEmpty() && entry.startupWMClass.compare(name, cs) == 0)
                    return entry.id;
    for (const QString& name : names)
        for (const Entry& entry : m_entries)
            if (!name.isEmpty() && entry.id.compare(name, Qt::CaseInsensitive) == 0)
                return entry.id;
    return std::nullopt;
}

std::optional<QString> DesktopEntryIndex::pathForID(const QString& id) {
    rescanIfStale();
    auto pathOf = [this](const QString& wanted) -> std::optional<QString> {
        for (const Entry& entry : m_entries)
            if (entry.id == wanted)
                return entry.path;
        return std::nullopt;
    };
    if (std::optional<QString> path = pathOf(id))
        return path;
    if (std::optional<QString> matched = idForWindowClass(id, id))
        return pathOf(*matched);
    return std::nullopt;
}

void DesktopEntryIndex::rescanIfStale() {
    const auto now = std::chrono::steady_clock::now();
    if (m_scanned && now - m_scannedAt < kRescanAfter)
        return;
    m_scanned = true;
    m_scannedAt = now;
    m_entries.clear();
    QSet<QString> seen; // an earlier folder overrides the same id in a later one
    for (const QString& data : xdgDataDirs::folders()) {
        const QString folder = data + QStringLiteral("/applications");
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QString id = QDir(folder).relativeFilePath(path);
            id.chop(int(sizeof(".desktop") - 1));
            id.replace(u'/', u'-');
            if (seen.contains(id))
                continue;
            seen.insert(id);
            const std::optional<DesktopEntry> entry = DesktopEntry::read(path, {});
            m_entries.push_back({id, path, entry ? entry->startupWMClass : QString()});
        }
    }
}

} // namespace varnet
