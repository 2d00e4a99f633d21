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
    // Day and time are read apart and joined as UTC: read whole, the text would be taken as
    // local time, and a stamp that falls into a daylight-saving gap there would not exist.
    if (text.size() < 11 || text.at(10) != u' ')
        return std::nullopt;
    const QDate day = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss.zzz"));
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(day, time, Qt::UTC);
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
