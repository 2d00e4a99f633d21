#pragma once

#include <QHash>
#include <QIcon>
#include <QString>
#include <memory>
#include <optional>

namespace varnet {

class AppDirectory;

// The display name and icon of the application behind a bundle identifier, asked of the
// application directory once per identifier and remembered, answer or none, until the program
// ends. Main thread only.
class AppIconProvider {
public:
    explicit AppIconProvider(std::shared_ptr<const AppDirectory> directory = nullptr);

    // The one the views use; the shell gives it its directory at launch.
    static AppIconProvider& shared();
    // Uses `directory` from now on and forgets every remembered answer.
    void setDirectory(std::shared_ptr<const AppDirectory> directory);

    // The entry's name with every ".app" and then every "Google " taken out; none for an
    // absent identifier, an unknown application or an entry without a name.
    std::optional<QString> name(const std::optional<QString>& bundleID);
    // The application's icon; a null icon for none. Callers that need a size ask the icon for
    // it; the remembered icon is never changed.
    QIcon icon(const std::optional<QString>& bundleID);

    // The name rules alone: "Google Chrome.app" becomes "Chrome".
    static QString displayName(QString name);

private:
    std::shared_ptr<const AppDirectory> m_directory;
    QHash<QString, QIcon> m_cache;
    QHash<QString, std::optional<QString>> m_names;
};

} // namespace varnet
