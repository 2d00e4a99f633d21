#include "core/stored_date.h"

namespace varnet::storedDate {

namespace {
const QString kFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
}

QString encode(const QDateTime& date) {
    // QDateTime::toString with a format is locale independent (C locale names and digits).
    return date.toUTC().toString(kFormat);
}

std::optional<QDateTime> decode(const QString& text) {
    QDateTime date = QDateTime::fromString(text, kFormat);
    if (!date.isValid())
        return std::nullopt;
    date.setTimeSpec(Qt::UTC);
    return date;
}

QDateTime laterOfNowAnd(const std::optional<QString>& newestStored) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!newestStored)
        return now;
    const auto newest = decode(*newestStored);
    if (!newest)
        return now;
    const QDateTime bumped = newest->addMSecs(1);
    return bumped > now ? bumped : now;
}

} // namespace varnet::storedDate
