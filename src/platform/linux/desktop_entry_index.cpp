#include "platform/linux/desktop_entry_index.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>

namespace varnet {

namespace {

// Entries are installed rarely; a minute-old view is fresh enough for naming windows.
constexpr std::chrono::seconds kRescanAfter{60};

QStringList applicationFolders() {
    QStringList folders;
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    folders << dataHome;
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    folders << dataDirs.split(u':', Qt::SkipEmptyParts);
    for (QString& folder : folders)
        folder += QStringLiteral("/applications");
    return folders;
}

QString startupWMClassOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inMainGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (inMainGroup && line.startsWith(QStringLiteral("StartupWMClass")) &&
            line.section(u'=', 0, 0).trimmed() == QStringLiteral("StartupWMClass"))
            return line.section(u'=', 1).trimmed();
    }
    return {};
}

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

void DesktopEntryIndex::rescanIfStale() {
    const auto now = std::chrono::steady_clock::now();
    if (m_scanned && now - m_scannedAt < kRescanAfter)
        return;
    m_scanned = true;
    m_scannedAt = now;
    m_entries.clear();
    QSet<QString> seen; // an earlier folder overrides the same id in a later one
    for (const QString& folder : applicationFolders()) {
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
            m_entries.push_back({id, startupWMClassOf(path)});
        }
    }
}

} // namespace varnet
