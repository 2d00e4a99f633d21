#pragma once

#include "support/temp_home.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>
#include <array>

namespace varnet::test {

// Applications installed into a temporary home: .desktop entries under XDG_DATA_HOME and two
// folders of XDG_DATA_DIRS, and a "hicolor" icon theme in the first of them that QIcon looks
// in. LANG is set to the given locale; the environment and the icon theme are restored
// afterwards.
class InstalledApps {
public:
    explicit InstalledApps(const QByteArray& lang = "C");
    ~InstalledApps();
    InstalledApps(const InstalledApps&) = delete;
    InstalledApps& operator=(const InstalledApps&) = delete;

    QString home() const { return m_home.path(); }
    // XDG_DATA_HOME, and the first and second XDG_DATA_DIRS folders.
    QString dataHome() const { return m_home.dataHome(); }
    QString shared() const { return m_home.path() + QStringLiteral("/share"); }
    QString more() const { return m_home.path() + QStringLiteral("/more"); }

    // Writes <folder>/applications/<id>.desktop.
    static void installApp(const QString& folder, const QString& id, const QByteArray& entry);
    // Writes a 48 × 48 icon of one colour into the theme under that name; QIcon sees it at once.
    void installThemeIcon(const QString& name, QColor colour) const;
    static void install(const QString& path, const QByteArray& content);
    static QByteArray png(QColor colour, int side = 48);

private:
    TempHome m_home;
    std::array<QByteArray, 5> m_savedEnvironment;
    QStringList m_savedThemePaths;
    QString m_savedTheme;
};

} // namespace varnet::test
