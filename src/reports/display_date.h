#pragma once

#include <QDateTime>
#include <QString>

// Dates as the report window shows them: a relative day name ("Today", "Yesterday") or the
// medium date, then the short time, in the user's locale and time zone.
namespace varnet::displayDate {

QString format(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTime());

} // namespace varnet::displayDate
