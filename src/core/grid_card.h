#pragma once

#include "core/history_item.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <optional>

namespace varnet {

// How a history item looks as a card in the grid: the pure rules behind the card's style and
// texts. Nothing here keeps state; the caller passes the current time.
class GridCard {
public:
    GridCard() = delete;

    struct Rgb {
        double red = 0; // each from 0 to 1
        double green = 0;
        double blue = 0;
        bool operator==(const Rgb&) const = default;
    };

    struct Style {
        enum class Kind { color, file, image, link, code, text };
        Kind kind = Kind::text;
        Rgb color;         // for color: the swatch
        QString extension; // for file: the file name's extension, maybe empty

        // "color", "file", "image", "link", "code" or "text", for the views.
        QString name() const;
        bool operator==(const Style&) const = default;
    };

    // Terminals and code editors: a multi-word copy from one of them shows as code.
    static const QSet<QString>& codeBundleIDs();

    static Style style(const HistoryItem& item);
    // A "#rgb" or "#rrggbb" colour.
    static std::optional<Rgb> hexColor(const QString& text);
    // A web address with a host, or a bare domain with an optional path.
    static bool isLink(const QString& text);
    // A counted file item's preview (its files' names); else the last path component of the
    // preview's first non-empty line, else "File".
    static QString fileName(const HistoryItem& item);
    static QString shortAge(const QDateTime& since, const QDateTime& now);
};

} // namespace varnet
