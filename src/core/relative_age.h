#pragma once

#include <QDateTime>
#include <QString>

// How long ago something happened, for the history's rows and cards.
namespace varnet::relativeAge {

// In numeric full words, in the largest whole unit that fits: "5 minutes ago", "1 day ago",
// "3 weeks ago", "2 months ago"; a moment in the future reads "in 5 minutes".
QString fullWords(const QDateTime& then, const QDateTime& now);
// The short form of a card: "42s", "5m", "3h", "Yesterday", "4d".
QString shortAge(const QDateTime& then, const QDateTime& now);

} // namespace varnet::relativeAge
