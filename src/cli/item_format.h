#pragma once

#include "core/history_item.h"

#include <QByteArray>
#include <QDateTime>

// How the command line shows an item: a line for people, a JSON object for programs.
namespace varnet::itemFormat {

// "    42 * text   5 minutes ago    1.2 kB  The first line of the text" ('*' marks a pinned
// item); now is the moment ages count from.
QByteArray terminalLine(const HistoryItem& item, const QDateTime& now);
// One compact JSON object and a line break.
QByteArray jsonLine(const HistoryItem& item);
// The one-line preview: the text with every run of white space as one space and control
// characters (terminal escapes) as U+FFFD, cut short.
QString preview(const HistoryItem& item);
// The text with every C0 and C1 control character but tab and line breaks (CR, LF) as U+FFFD:
// what can go to a terminal without driving it.
QString withVisibleControls(QString text);

} // namespace varnet::itemFormat
