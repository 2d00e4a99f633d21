#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// The rolling error log's text rules: its lines, its pruning to 7 days and 256 KiB, and what of
// it goes with a report.
namespace varnet::errorLog {

// The most of the log that is kept or attached, in UTF-8 bytes.
inline constexpr qsizetype kMaxBytes = 262'144;

// A time in the form the log and the last-error file write: date, "T", time to the second and
// a zone ("Z" or ±hh:mm). A date alone, a time without a zone or anything else is no time.
std::optional<QDateTime> parseTime(const QString& text);
// "<ISO 8601 UTC time> <level> <message>\n".
QByteArray line(const QDateTime& at, const QString& level, const QString& message);
// The log with lines older than 7 days before `now`, lines without a time and the oldest lines
// beyond kMaxBytes removed.
QString prune(const QString& text, const QDateTime& now);
// What to attach: the whole log when it fits, else its newest lines that fit; nothing when the
// log is empty or not even one line fits.
std::optional<QString> attachable(const QString& text);
// The lines of the log, empty lines left out.
QStringList lines(const QString& text);

} // namespace varnet::errorLog
