#include "core/grid_card.h"

#include "core/known_apps.h"
#include "core/relative_age.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <cstdint>

namespace varnet {

namespace {

bool containsSpace(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// An unsigned 32-bit number in base 16, read as the standard parser reads it: an optional sign,
// then at least one digit; "-0" is zero and any other negative number is out of range.
std::optional<uint32_t> unsignedHex(const QString& text) {
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i == text.size())
        return std::nullopt;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + uint64_t(digit);
        if (value > UINT32_MAX)
            return std::nullopt;
    }
    if (negative && value != 0)
        return std::nullopt;
    return uint32_t(value);
}

// The last path component as path functions define it: trailing slashes do not count, and a
// path of slashes alone is "/".
QString lastPathComponent(const QString& path) {
    qsizetype end = path.size();
    while (end > 1 && path[end - 1] == u'/')
        --end;
    const QString trimmed = path.left(end);
    if (trimmed == QStringLiteral("/"))
        return trimmed;
    return trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
}

QString pathExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot before a slash (a web address shown whole) starts no extension.
    return dot < 0 || name.indexOf(u'/', dot) >= 0 ? QString() : name.mid(dot + 1);
}

} // namespace

QString GridCard::Style::name() const {
    switch (kind) {
    case Kind::color:
        return QStringLiteral("color");
    case Kind::file:
        return QStringLiteral("file");
    case Kind::image:
        return QStringLiteral("image");
    case Kind::link:
        return QStringLiteral("link");
    case Kind::code:
        return QStringLiteral("code");
    case Kind::text:
        break;
    }
    return QStringLiteral("text");
}

const QSet<QString>& GridCard::codeBundleIDs() {
    static const QSet<QString> ids = knownApps::terminals() + knownApps::codeEditors();
    return ids;
}

GridCard::Style GridCard::style(const HistoryItem& item) {
    switch (item.kind) {
    case ItemKind::image:
        return {Style::Kind::image, {}, {}};
    case ItemKind::file:
        // Several files have no one extension.
        return {Style::Kind::file,
                {},
                item.fileCount.value_or(1) == 1 ? pathExtension(fileName(item)) : QString()};
    case ItemKind::text:
    case ItemKind::other:
        break;
    }
    const QString t = item.previewText.value_or(QString()).trimmed();
    if (const std::optional<Rgb> color = hexColor(t))
        return {Style::Kind::color, *color, {}};
    if (isLink(t))
        return {Style::Kind::link, {}, {}};
    if (item.sourceBundleID && codeBundleIDs().contains(*item.sourceBundleID) && containsSpace(t))
        return {Style::Kind::code, {}, {}};
    return {Style::Kind::text, {}, {}};
}

std::optional<GridCard::Rgb> GridCard::hexColor(const QString& text) {
    if (!text.startsWith(u'#'))
        return std::nullopt;
    QString s = text.mid(1);
    if (s.size() == 3)
        s = QString(s[0]) + s[0] + s[1] + s[1] + s[2] + s[2];
    if (s.size() != 6)
        return std::nullopt;
    const std::optional<uint32_t> v = unsignedHex(s);
    if (!v)
        return std::nullopt;
    return Rgb{double((*v >> 16) & 0xff) / 255, double((*v >> 8) & 0xff) / 255,
               double(*v & 0xff) / 255};
}

bool GridCard::isLink(const QString& text) {
    if (text.isEmpty() || containsSpace(text))
        return false;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) &&
        !url.host().isEmpty())
        return true;
    static const QRegularExpression bareDomain(
        QStringLiteral(R"(^[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,}(/\S*)?$)"));
    return bareDomain.match(text).hasMatch();
}

QString GridCard::fileName(const HistoryItem& item) {
    static const QRegularExpression lineBreaks(
        QStringLiteral("[\\x{A}-\\x{D}\\x{85}\\x{2028}\\x{2029}]"));
    // A counted item's preview is made of its files' names already; a name or a URI may hold a
    // slash that is no path's.
    if (item.fileCount.value_or(0) > 0 && item.previewText && !item.previewText->isEmpty())
        return *item.previewText;
    const QStringList lines =
        item.previewText.value_or(QString()).split(lineBreaks, Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return QStringLiteral("File");
    return lastPathComponent(lines.first());
}

QString GridCard::shortAge(const QDateTime& since, const QDateTime& now) {
    return relativeAge::shortAge(since, now);
}

} // namespace varnet
