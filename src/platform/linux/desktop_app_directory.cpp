#include "platform/linux/desktop_app_directory.h"

#include "platform/linux/desktop_entry.h"
#include "platform/linux/xdg_data_dirs.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace varnet {

namespace {

const char* const kImageSuffixes[] = {".png", ".svg", ".xpm"};

QIcon fromFile(const QString& path) {
    if (!QFileInfo(path).isFile() || !QImageReader(path).canRead())
        return {};
    return QIcon(path);
}

// An icon by name: the icon theme first, then the old unthemed pixmaps folders.
QIcon byName(QString name) {
    // Some entries give a file name where a theme name belongs.
    for (const char* suffix : kImageSuffixes)
        if (name.endsWith(QLatin1String(suffix)))
            name.chop(qsizetype(qstrlen(suffix)));
    if (name.isEmpty() || name.contains(u'/'))
        return {};
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    for (const QString& folder : xdgDataDirs::folders())
        for (const char* suffix : kImageSuffixes) {
            QIcon icon =
                fromFile(folder + QStringLiteral("/pixmaps/") + name + QLatin1String(suffix));
            if (!icon.isNull())
                return icon;
        }
    return {};
}

} // namespace

std::optional<AppDirectory::Entry> DesktopAppDirectory::lookup(const QString& bundleID) const {
    if (bundleID.isEmpty())
        return std::nullopt;
    const std::optional<QString> path = m_index.pathForID(bundleID);
    if (!path)
        return std::nullopt;
    const std::optional<DesktopEntry> entry = DesktopEntry::read(*path);
    if (!entry || entry->hidden)
        return std::nullopt;
    return Entry{entry->name, entry->icon, *path};
}

QIcon DesktopAppDirectory::icon(const QString& bundleID) const {
    const std::optional<Entry> entry = lookup(bundleID);
    if (!entry)
        return {};
    QIcon icon;
    if (QDir::isAbsolutePath(entry->iconName)) {
        icon = fromFile(entry->iconName);
        // A path that went stale may still name an icon the theme has.
        if (icon.isNull())
            icon = byName(QFileInfo(entry->iconName).fileName());
    } else {
        icon = byName(entry->iconName);
    }
    // Applications usually install their icon under their own identifier too.
    if (icon.isNull())
        icon = byName(QFileInfo(entry->desktopFilePath).completeBaseName());
    return icon;
}

} // namespace varnet
