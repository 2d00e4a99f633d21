#include "reports/error_log.h"

#include <QRegularExpression>
#include <QStringList>
#include <deque>

namespace varnet::errorLog {

namespace {

// Drops the oldest lines until the rest, one line feed each, fit in kMaxBytes.
QString newestThatFit(const QStringList& all) {
    std::deque<QByteArray> kept;
    qsizetype total = 0;
    for (const QString& text : all) {
        kept.push_back(text.toUtf8());
        total += kept.back().size() + 1;
    }
    while (total > kMaxBytes && !kept.empty()) {
        total -= kept.front().size() + 1;
        kept.pop_front();
    }
    QByteArray joined;
    joined.reserve(total);
    for (const QByteArray& text : kept)
        joined += text + '\n';
    return QString::fromUtf8(joined);
}

} // namespace

std::optional<QDateTime> parseTime(const QString& text) {
    // Only a full date-time with its zone: Qt's ISO reading alone would also take a bare date
    // or a zoneless time, read as local time.
    static const QRegularExpression form(QStringLiteral(
        "^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(Z|[+-][0-9]{2}:[0-9]{2})$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDateTime at = QDateTime::fromString(text, Qt::ISODate);
    return at.isValid() ? std::optional(at) : std::nullopt;
}

QByteArray line(const QDateTime& at, const QString& level, const QString& message) {
    return (at.toUTC().toString(Qt::ISODate) + u' ' + level + u' ' + message + u'\n').toUtf8();
}

QStringList lines(const QString& text) {
    return text.split(u'\n', Qt::SkipEmptyParts);
}

QString prune(const QString& text, const QDateTime& now) {
    const QDateTime oldest = now.addDays(-7);
    QStringList recent;
    for (const QString& entry : lines(text)) {
        const std::optional<QDateTime> at = parseTime(entry.section(u' ', 0, 0));
        if (at && *at >= oldest)
            recent << entry;
    }
    return newestThatFit(recent);
}

std::optional<QString> attachable(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    if (text.toUtf8().size() <= kMaxBytes)
        return text;
    const QString fitting = newestThatFit(lines(text));
    if (fitting.isEmpty())
        return std::nullopt;
    return fitting;
}

} // namespace varnet::errorLog
