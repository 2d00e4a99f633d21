#pragma once

#include "core/history_item.h"

#include <QDateTime>
#include <QString>
#include <optional>

// The texts a history item shows as a list row and as a grid card.
namespace varnet::itemTexts {

// The row's first line: an image's title or "Image · 1920×1080" or "Image"; any other item's
// preview on one line, else its type identifier.
QString rowTitle(const HistoryItem& item);
// The row's second line: "[1920×1080 · ]2.1 MB · 5 minutes ago", or for a file item whose
// files are counted "3 files · 5 minutes ago".
QString rowDetail(const HistoryItem& item, const QDateTime& now);
// "1 file", "3 files".
QString fileCount(int64_t count);
// The symbol of a row without thumbnail or application icon: "text", "photo", "document" or
// "dashed-square".
QString kindSymbol(ItemKind kind);
// The card's caption: an image's title or "Image", a file item's names ("Report.pdf and 2
// more"), a text on one line or "Text".
QString cardTitle(const HistoryItem& item);
// The card's meta line: "<application> · 5m", or the age alone without an application name.
QString cardMeta(const HistoryItem& item, const std::optional<QString>& appName,
                 const QDateTime& now);
// "1920×1080" when both pixel dimensions are known.
std::optional<QString> pixelSize(const HistoryItem& item);

} // namespace varnet::itemTexts
