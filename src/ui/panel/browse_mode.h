#pragma once

#include <QString>
#include <optional>

namespace varnet {

// How the panel presents the history. Not stored: every launch starts as a list.
enum class BrowseMode { list, grid };

namespace browseMode {

inline QString rawValue(BrowseMode mode) {
    return mode == BrowseMode::grid ? QStringLiteral("grid") : QStringLiteral("list");
}

inline std::optional<BrowseMode> fromRawValue(const QString& text) {
    if (text == QStringLiteral("list"))
        return BrowseMode::list;
    if (text == QStringLiteral("grid"))
        return BrowseMode::grid;
    return std::nullopt;
}

} // namespace browseMode
} // namespace varnet
