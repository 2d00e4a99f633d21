/*
 * Two formatters measure the time between then and now. fullWords takes months and years from
 * local calendar dates and shorter units from elapsed seconds, and it swaps the two moments for a
 * future date. shortAge has no future form: a negative span reads "0s". Its "Yesterday" means 24
 * to 48 hours elapsed, not the previous calendar day.
 */
#include "core/relative_age.h"

#include <cstdint>

namespace varnet::relativeAge {

namespace {

// Whole calendar months from `earlier` to `later` in local time: a month counts once its day
// and time of day have come round again.
int64_t wholeMonths(const QDateTime& earlier, const QDateTime& later) {
    const QDateTime a = earlier.toLocalTime();
    const QDateTime b = later.toLocalTime();
    int64_t months =
        int64_t(b.date().year() - a.date().year()) * 12 + (b.date().month() - a.date().month());
    // From 31 January 10:00 to 28 February 10:00 the raw count is 1, but day 28 comes before day
    // 31, so it drops to 0 and fullWords falls through to weeks ("4 weeks ago").
    if (months > 0 && std::pair(b.date().day(), b.time()) < std::pair(a.date().day(), a.time()))
        --months;
    return months;
}

// Every value other than 1 takes the plural, "0 seconds" included.
QString counted(int64_t value, const char* unit) {
    QString text = QString::number(value) + u' ' + QLatin1String(unit);
    if (value != 1)
        text += u's';
    return text;
}

} // namespace

QString fullWords(const QDateTime& then, const QDateTime& now) {
    const bool future = now < then;
    const QDateTime& earlier = future ? now : then;
    const QDateTime& later = future ? then : now;
    const int64_t secs = earlier.secsTo(later);
    const int64_t months = wholeMonths(earlier, later);
    QString amount;
    // Years come from whole months, so 23 months gives "1 year".
    if (months >= 12)
        amount = counted(months / 12, "year");
    else if (months >= 1)
        amount = counted(months, "month");
    else if (secs >= 7 * 86400)
        amount = counted(secs / (7 * 86400), "week");
    else if (secs >= 86400)
        amount = counted(secs / 86400, "day");
    else if (secs >= 3600)
        amount = counted(secs / 3600, "hour");
    else if (secs >= 60)
        amount = counted(secs / 60, "minute");
    else
        amount = counted(secs, "second");
    return future ? QStringLiteral("in ") + amount : amount + QStringLiteral(" ago");
}

QString shortAge(const QDateTime& then, const QDateTime& now) {
    const int64_t secs = then.secsTo(now);
    if (secs < 0)
        return QStringLiteral("0s");
    if (secs < 60)
        return QString::number(secs) + u's';
    if (secs < 3600)
        return QString::number(secs / 60) + u'm';
    if (secs < 86400)
        return QString::number(secs / 3600) + u'h';
    // 172800 seconds is two days; from there the age is whole days, so 172800 gives "2d".
    if (secs < 172800)
        return QStringLiteral("Yesterday");
    return QString::number(secs / 86400) + u'd';
}

} // namespace varnet::relativeAge
