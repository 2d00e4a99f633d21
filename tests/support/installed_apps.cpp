#include "support/installed_apps.h"

#include <QBuffer>
#include <QIcon>
#include <QImage>

namespace varnet::test {

namespace {
const char* const kVariables[5] = {"XDG_DATA_DIRS", "LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"};
}

InstalledApps::InstalledApps(const QByteArray& lang) {
    for (int i = 0; i < 5; ++i) {
        m_savedEnvironment[i] = qgetenv(kVariables[i]);
        qunsetenv(kVariables[i]);
    }
    qputenv("XDG_DATA_DIRS", (shared() + u':' + more()).toUtf8());
    qputenv("LANG", lang);
    m_savedThemePaths = QIcon::themeSearchPaths();
    m_savedTheme = QIcon::themeName();
    QIcon::setThemeSearchPaths({shared() + QStringLiteral("/icons")});
    QIcon::setThemeName(QStringLiteral("hicolor"));
    install(shared() + QStringLiteral("/icons/hicolor/index.theme"),
            "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n"
            "[48x48/apps]\nSize=48\nContext=Applications\nType=Threshold\n");
}

InstalledApps::~InstalledApps() {
    QIcon::setThemeSearchPaths(m_savedThemePaths);
    QIcon::setThemeName(m_savedTheme);
    for (int i = 0; i < 5; ++i) {
        if (m_savedEnvironment[i].isNull())
            qunsetenv(kVariables[i]);
        else
            qputenv(kVariables[i], m_savedEnvironment[i]);
    }
}

void InstalledApps::installApp(const QString& folder, const QString& id, const QByteArray& entry) {
    install(folder + QStringLiteral("/applications/") + id + QStringLiteral(".desktop"), entry);
}

void InstalledApps::installThemeIcon(const QString& name, QColor colour) const {
    install(shared() + QStringLiteral("/icons/hicolor/48x48/apps/") + name + QStringLiteral(".png"),
            png(colour));
    // Qt remembers what it found in a theme until the theme's search paths change.
    QIcon::setThemeSearchPaths(QIcon::themeSearchPaths());
}

void InstalledApps::install(const QString& path, const QByteArray& content) {
    TempHome::writeFile(path, content);
}

QByteArray InstalledApps::png(QColor colour, int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace varnet::test
