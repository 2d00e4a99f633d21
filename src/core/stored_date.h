#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Dates in the database are text "yyyy-MM-dd HH:mm:ss.SSS" in UTC, so they order as text.
namespace varnet::storedDate {

QString encode(const QDateTime& date);
std::optional<QDateTime> decode(const QString& text);
// The later of now and one millisecond after the newest stored stamp (when there is one).
QDateTime laterOfNowAnd(const std::optional<QString>& newestStored);

} // namespace varnet::storedDate
