#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A copied file list (text/uri-list) as the user knows it: by the files' names.
namespace varnet::uriList {

// The most characters a summary holds, as any preview.
constexpr qsizetype kSummaryLength = 200;

// The name of every entry, in order: a file's last path component, percent-decoded (bytes that
// are not UTF-8 show as U+FFFD); for another scheme the last path segment, or the URI itself
// when it has none. Comment lines (#), blank lines and line ends (LF or CRLF) do not count;
// control characters in a name show as U+FFFD.
QStringList fileNames(const QByteArray& list);
// "Report.pdf", or "Report.pdf and 2 more" for several names, at most kSummaryLength
// characters (a long first name is cut with "…"); empty for no names.
QString summary(const QStringList& names);

} // namespace varnet::uriList
