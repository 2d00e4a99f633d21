#include "platform/linux/desktop_entry.h"

#include <QFile>
#include <QTextBoundaryFinder>

namespace varnet {

namespace {

// Real entries are a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxEntryBytes = 1 << 20;

// A name is a label in menus and on the tray; one far longer than this is no application's name.
// It is cut in user-perceived characters, and in code units too, as one character may carry any
// number of combining marks.
constexpr qsizetype kMaxNameCharacters = 100;
constexpr qsizetype kMaxNameCodeUnits = 400;

// The name, or its start with an ellipsis when it is too long to show.
QString displayName(const QString& name) {
    if (name.size() <= kMaxNameCharacters)
        return name;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    qsizetype end = 0;
    for (qsizetype count = 0; count < kMaxNameCharacters; ++count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0 || next > kMaxNameCodeUnits)
            break;
        end = next;
    }
    if (end == name.size())
        return name;
    return name.left(end) + QStringLiteral("…");
}

// Undoes the escapes of string values: \s, \n, \t, \r and \\.
QString unescaped(QStringView value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar next = value[++i];
        if (next == u's')
            out += u' ';
        else if (next == u'n')
            out += u'\n';
        else if (next == u't')
            out += u'\t';
        else if (next == u'r')
            out += u'\r';
        else if (next == u'\\')
            out += u'\\';
        else
            out += QStringLiteral("\\") + next;
    }
    return out;
}

// "de_DE.UTF-8@euro" as the keys it matches: "de_DE@euro", "de_DE", "de@euro", "de".
QStringList keysFor(QString locale) {
    QString modifier;
    const qsizetype at = locale.indexOf(u'@');
    if (at >= 0) {
        modifier = locale.mid(at);
        locale.truncate(at);
    }
    const qsizetype dot = locale.indexOf(u'.');
    if (dot >= 0)
        locale.truncate(dot);
    if (locale.isEmpty() || locale == QStringLiteral("C") || locale == QStringLiteral("POSIX"))
        return {};
    const QString language = locale.section(u'_', 0, 0);
    QStringList keys;
    if (!modifier.isEmpty())
        keys << locale + modifier;
    keys << locale;
    if (language != locale) {
        if (!modifier.isEmpty())
            keys << language + modifier;
        keys << language;
    }
    return keys;
}

} // namespace

QStringList DesktopEntry::localeKeys() {
    QString locale;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = qEnvironmentVariable(variable);
        if (!locale.isEmpty())
            break;
    }
    const QStringList own = keysFor(locale);
    // LANGUAGE only counts where a locale other than C is in force, as with gettext.
    if (own.isEmpty())
        return {};
    QStringList keys;
    for (const QString& language : qEnvironmentVariable("LANGUAGE").split(u':', Qt::SkipEmptyParts))
        for (const QString& key : keysFor(language))
            if (!keys.contains(key))
                keys << key;
    for (const QString& key : own)
        if (!keys.contains(key))
            keys << key;
    return keys;
}

std::optional<DesktopEntry> DesktopEntry::read(const QString& path, const QStringList& languages) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxEntryBytes)
        return std::nullopt;
    return parse(file.read(kMaxEntryBytes), languages);
}

std::optional<DesktopEntry> DesktopEntry::parse(const QByteArray& bytes,
                                                const QStringList& languages) {
    const QString text = QString::fromUtf8(bytes);

    DesktopEntry entry;
    bool inGroup = false;
    bool sawGroup = false;
    std::optional<QString> plainName;
    std::optional<QString> localName;
    qsizetype localRank = languages.size() - 1;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Only the first [Desktop Entry] group counts.
            inGroup = !sawGroup && line == u"[Desktop Entry]";
            sawGroup = sawGroup || inGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inGroup || equals <= 0)
            continue;
        const QStringView key = line.left(equals).trimmed();
        const QStringView value = line.mid(equals + 1).trimmed();
        // A key given twice takes its last value, as the desktop's own readers do.
        if (key == u"Name") {
            plainName = unescaped(value);
        } else if (key.startsWith(u"Name[") && key.endsWith(u']')) {
            const qsizetype rank = languages.indexOf(key.mid(5, key.size() - 6).toString());
            if (rank >= 0 && rank <= localRank) {
                localRank = rank;
                localName = unescaped(value);
            }
        } else if (key == u"Icon") {
            entry.icon = unescaped(value);
        } else if (key == u"StartupWMClass") {
            entry.startupWMClass = unescaped(value);
        } else if (key == u"Hidden") {
            entry.hidden = value == u"true" || value == u"1";
        }
    }
    if (!sawGroup)
        return std::nullopt;
    entry.name = displayName(localName.value_or(plainName.value_or(QString())));
    return entry;
}

} // namespace varnet
