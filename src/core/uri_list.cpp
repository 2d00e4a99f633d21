#include "core/uri_list.h"

#include "core/grapheme_text.h"

#include <QCoreApplication>
#include <QUrl>

namespace varnet::uriList {

namespace {

// The last segment of a percent-encoded path, trailing slashes not counting; "/" for a path of
// slashes alone and empty for an empty path.
QByteArray lastSegment(const QByteArray& path) {
    qsizetype end = path.size();
    while (end > 1 && path[end - 1] == '/')
        --end;
    const QByteArray trimmed = path.left(end);
    if (trimmed == "/")
        return trimmed;
    return trimmed.mid(trimmed.lastIndexOf('/') + 1);
}

// Percent-decoded, read as UTF-8; a name in another encoding keeps its readable part.
QString decoded(const QByteArray& encoded) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(encoded));
}

QString nameOf(const QByteArray& line) {
    const QUrl url = QUrl::fromEncoded(line, QUrl::TolerantMode);
    if (!url.isValid())
        return QString::fromUtf8(line);
    const QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    // A bare path is what a few owners put where a file URI belongs.
    if (url.scheme().isEmpty() || url.isLocalFile()) {
        const QByteArray segment = lastSegment(path);
        return segment.isEmpty() ? QString::fromUtf8(line) : decoded(segment);
    }
    // Another scheme: a hierarchical path names its file by its last segment (smb://, sftp://,
    // https://); an opaque one (mailto:) or a bare host is shown whole, without a password.
    if (path.startsWith('/')) {
        const QByteArray segment = lastSegment(path);
        if (!segment.isEmpty() && segment != "/")
            return decoded(segment);
    }
    return url.toDisplayString();
}

QString cut(const QString& text, qsizetype length) {
    if (graphemeText::length(text) <= length)
        return text;
    return graphemeText::prefix(text, std::max<qsizetype>(length - 1, 0)) + u'\u2026';
}

} // namespace

QStringList fileNames(const QByteArray& list) {
    QStringList names;
    // Some owners end the list with a NUL rather than a line end.
    QByteArray lines = list;
    lines.replace('\0', '\n');
    for (const QByteArray& raw : lines.split('\n')) {
        const QByteArray line = raw.trimmed(); // also the CR of a CRLF line end
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        QString name = nameOf(line);
        // A name is one line of plain text wherever it is shown, a terminal included.
        for (QChar& c : name)
            if (c.category() == QChar::Other_Control)
                c = QChar::ReplacementCharacter;
        names.append(name);
    }
    return names;
}

QString summary(const QStringList& names) {
    if (names.isEmpty())
        return {};
    if (names.size() == 1)
        return cut(names.front(), kSummaryLength);
    const QString pattern = QCoreApplication::translate("varnet::uriList", "%1 and %n more",
                                                        nullptr, int(names.size() - 1));
    const qsizetype room = kSummaryLength - (graphemeText::length(pattern) - 2);
    return pattern.arg(cut(names.front(), room));
}

} // namespace varnet::uriList
