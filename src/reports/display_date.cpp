/*
 * Renders a date for the report window relative to now, comparing calendar days in local time.
 */
#include "reports/display_date.h"

#include <QLocale>

namespace varnet::displayDate {

QString format(const QDateTime& date, const QDateTime& now) {
    const QLocale locale;
    const QDateTime local = date.toLocalTime();
    // This counts calendar days, not 24-hour spans: 23:50 yesterday against 00:10 now gives 1,
    // "Yesterday". A future date gives a negative count.
    const qint64 daysAgo = local.date().daysTo(now.toLocalTime().date());
    QString day;
    if (daysAgo == 0)
        day = QStringLiteral("Today");
    else if (daysAgo == 1)
        day = QStringLiteral("Yesterday");
    else if (daysAgo == -1)
        day = QStringLiteral("Tomorrow");
    else
        day = locale.toString(local.date(), QStringLiteral("d MMM yyyy"));
    return day + QStringLiteral(" at ") + locale.toString(local.time(), QLocale::ShortFormat);
}

} // namespace varnet::displayDate
