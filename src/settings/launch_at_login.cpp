/*
 * Manages a desktop-entry file that starts the program at login. The constructor fixes the entry
 * path and the executable. entryText renders the entry, and setEnabled either writes it atomically
 * through QSaveFile or deletes it. isEnabled does not remember any state: it parses the file back
 * each time, so changes made to the file outside the program are reflected. Failures surface as
 * Error exceptions carrying a message meant for the user.
 */
#include "settings/launch_at_login.h"

#include "core/app_identity.h"
#include "core/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace varnet {

namespace {

// Quotes a path as an Exec argument of a desktop entry: inside double quotes, `"`, `` ` ``,
// `$` and `\` are escaped with a backslash, and the whole value is then escaped once more as a
// desktop-entry string (so a backslash is written twice); `%` becomes `%%`.
QString quotedExecArgument(const QString& path) {
    // Two passes: shell-style backslashes are added first, then every backslash, including those
    // just added, is doubled for the desktop-entry string. For example, a$b becomes a\$b and then
    // "a\\$b" in the file.
    QString quoted;
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    quoted.replace(QStringLiteral("%"), QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

} // namespace

LaunchAtLogin::LaunchAtLogin()
    : LaunchAtLogin(defaultEntryPath(), QCoreApplication::applicationFilePath()) {}

LaunchAtLogin::LaunchAtLogin(QString entryPath, QString executable)
    : m_entryPath(std::move(entryPath)), m_executable(std::move(executable)) {}

QString LaunchAtLogin::defaultEntryPath() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("autostart/") + kBundleIdentifier +
                                 QStringLiteral(".desktop"));
}

QByteArray LaunchAtLogin::entryText(const QString& executable) {
    // A line break would end the Exec line and let the rest be read as further keys, so such paths
    // are refused, as are empty ones.
    if (executable.isEmpty() || executable.contains(u'\n') || executable.contains(u'\r'))
        throw Error(QStringLiteral("The program “%1” cannot be started at login.").arg(executable));
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Version=1.0\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "Terminal=false\n"
                                        "NoDisplay=true\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(kApplicationName, quotedExecArgument(executable));
    return text.toUtf8();
}

bool LaunchAtLogin::isEnabled() const {
    QFile file(m_entryPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    while (!file.atEnd()) {
        // Trimming lets indented lines and CRLF line endings still match.
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('[')) {
            // Only keys inside the [Desktop Entry] group count; a Hidden=true in any other group
            // is ignored.
            inMainGroup = line == "[Desktop Entry]";
            sawMainGroup |= inMainGroup;
        } else if (inMainGroup && QByteArray(line).replace(" ", "") == "Hidden=true") {
            return false;
        }
    }
    // A file without the main group counts as off, even if it exists.
    return sawMainGroup;
}

void LaunchAtLogin::setEnabled(bool enabled) {
    if (!enabled) {
        // An entry that is already missing is not an error.
        if (QFileInfo::exists(m_entryPath) && !QFile::remove(m_entryPath))
            throw Error(
                QStringLiteral("The login item “%1” could not be removed.").arg(m_entryPath));
        return;
    }
    // Validated before any folder is created, so a rejected executable leaves the disk untouched.
    const QByteArray text = entryText(m_executable);
    const QString folder = QFileInfo(m_entryPath).absolutePath();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        throw Error(QStringLiteral("The folder “%1” could not be created.").arg(folder));
    QSaveFile file(m_entryPath);
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write keeps the previous entry intact.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw Error(QStringLiteral("The login item “%1” could not be written: %2")
                        .arg(m_entryPath, file.errorString()));
}

} // namespace varnet
