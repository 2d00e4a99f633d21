/*
 * Answers the name and icon of an application per bundle identifier from an AppDirectory. Each
 * lookup is remembered in one of two hashes, which setDirectory empties. Names and icons are
 * cached apart, so asking for one does not fill the other.
 */
#include "ui/common/app_icon_provider.h"

#include "platform/app_directory.h"

namespace varnet {

AppIconProvider::AppIconProvider(std::shared_ptr<const AppDirectory> directory)
    : m_directory(std::move(directory)) {}

AppIconProvider& AppIconProvider::shared() {
    // Never destroyed: its icons must not outlive the application object at exit.
    static auto* provider = new AppIconProvider;
    return *provider;
}

void AppIconProvider::setDirectory(std::shared_ptr<const AppDirectory> directory) {
    m_directory = std::move(directory);
    // Without clearing, answers from the previous directory would still be returned.
    m_cache.clear();
    m_names.clear();
}

QString AppIconProvider::displayName(QString name) {
    // "Google Chrome.app" loses ".app" to give "Google Chrome", then "Google " to give "Chrome".
    // replace removes every occurrence, including ones in the middle of a name.
    name.replace(QStringLiteral(".app"), QString());
    name.replace(QStringLiteral("Google "), QString());
    return name;
}

std::optional<QString> AppIconProvider::name(const std::optional<QString>& bundleID) {
    if (!bundleID)
        return std::nullopt;
    const auto known = m_names.constFind(*bundleID);
    if (known != m_names.constEnd())
        return *known;
    // Without a directory nothing is known yet, and nothing is remembered.
    if (!m_directory)
        return std::nullopt;
    std::optional<QString> name;
    if (const auto entry = m_directory->lookup(*bundleID); entry && !entry->name.isEmpty())
        name = displayName(entry->name);
    // An empty answer is stored as well, so an unknown identifier is looked up only once.
    m_names.insert(*bundleID, name);
    return name;
}

QIcon AppIconProvider::icon(const std::optional<QString>& bundleID) {
    if (!bundleID)
        return {};
    const auto known = m_cache.constFind(*bundleID);
    if (known != m_cache.constEnd())
        return *known;
    if (!m_directory)
        return {};
    const QIcon icon = m_directory->icon(*bundleID);
    // Null icons are cached too, so a missing icon is asked of the directory only once.
    m_cache.insert(*bundleID, icon);
    return icon;
}

} // namespace varnet
