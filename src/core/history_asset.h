#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace varnet {

// One stored representation of an item; a row of "asset".
struct HistoryAsset {
    std::optional<int64_t> id;
    int64_t itemId = 0;
    int64_t ordinal = 0;
    QString type;
    QString digest;
    int64_t byteCount = 0;

    bool operator==(const HistoryAsset&) const = default;
};

} // namespace varnet
