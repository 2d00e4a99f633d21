/*
 * Builds the operating-system and hardware-model text for reports from os-release files, DMI data
 * in sysfs and uname. osVersion reads the first nonempty os-release file and passes it to
 * parseOsRelease, which picks out NAME and VERSION_ID. formatOsVersion then joins those with the
 * kernel release as the build. model prefers the DMI product name and falls back to the uname
 * machine field.
 */
#include "reports/system_info.h"

#include <QFile>
#include <QStringList>
#include <sys/utsname.h>

namespace varnet::systemInfo {

namespace {

// Strips one pair of matching outer quotes, then undoes escaped quotes and backslashes; for
// example `"My \"OS\""` becomes `My "OS"`. Mismatched quotes such as `"abc'` stay as they are.
QString unquote(QString value) {
    value = value.trimmed();
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    value.replace(QLatin1String("\\\""), QLatin1String("\""));
    value.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return value;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A missing or unreadable file yields an empty array, which callers treat as absent.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text up to the first zero byte, as UTF-8 with invalid sequences replaced.
QString fromCString(const char* bytes, size_t capacity) {
    size_t length = 0;
    // The scan is bounded by capacity, so a field with no terminating zero is never read past its
    // end.
    while (length < capacity && bytes[length] != '\0')
        ++length;
    return QString::fromUtf8(bytes, qsizetype(length));
}

} // namespace

OsRelease parseOsRelease(const QByteArray& text) {
    OsRelease release;
    // Only lines that start exactly with the key count, so indented lines and comments are
    // ignored. A later duplicate key overwrites an earlier one.
    for (const QByteArray& rawLine : text.split('\n')) {
        const QString line = QString::fromUtf8(rawLine);
        if (line.startsWith(QLatin1String("NAME=")))
            release.name = unquote(line.mid(5));
        else if (line.startsWith(QLatin1String("VERSION_ID=")))
            release.versionId = unquote(line.mid(11));
    }
    return release;
}

QString formatOsVersion(const QString& name, const QString& versionId, const QString& build) {
    const QStringList parts = versionId.split(u'.');
    // Missing or non-numeric components count as 0. For example, name "Fedora Linux", versionId
    // "40" and build "6.8.5" give "Fedora Linux 40.0 (6.8.5)", because part(2) is 0 and is left
    // out.
    auto part = [&](int index) { return index < parts.size() ? parts[index].toInt() : 0; };
    QString text = (name.isEmpty() ? QStringLiteral("Linux") : name) + u' ' +
                   QString::number(part(0)) + u'.' + QString::number(part(1));
    if (part(2) >= 1)
        text += u'.' + QString::number(part(2));
    if (!build.isEmpty())
        text += QStringLiteral(" (") + build + u')';
    return text;
}

QString osVersion() {
    QByteArray text = readFile(QStringLiteral("/etc/os-release"));
    if (text.isEmpty())
        text = readFile(QStringLiteral("/usr/lib/os-release"));
    const OsRelease release = parseOsRelease(text);
    struct utsname names {};
    const QString kernel =
        ::uname(&names) == 0 ? fromCString(names.release, sizeof names.release) : QString();
    return formatOsVersion(release.name, release.versionId, kernel);
}

QString model() {
    const QString product =
        QString::fromUtf8(readFile(QStringLiteral("/sys/class/dmi/id/product_name"))).trimmed();
    if (!product.isEmpty())
        return product;
    struct utsname names {};
    if (::uname(&names) != 0)
        return QString();
    return fromCString(names.machine, sizeof names.machine);
}

} // namespace varnet::systemInfo
