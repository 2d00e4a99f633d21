#pragma once

#include "core/item_kind.h"
#include "core/ocr_state.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

namespace varnet {

// One recorded copy; a row of "item". Column names are the field names.
struct HistoryItem {
    std::optional<int64_t> id;
    QString contentHash;
    QDateTime createdAt;
    std::optional<QString> sourceBundleID;
    QString primaryType;
    ItemKind kind = ItemKind::other;
    std::optional<QString> previewText;
    std::optional<QString> thumbnailDigest;
    std::optional<int64_t> pixelWidth;
    std::optional<int64_t> pixelHeight;
    int64_t totalBytes = 0;
    OCRState ocrState = OCRState::none;
    std::optional<QDateTime> pinnedAt;
    // How many entries a file item's list holds; absent for other kinds, and for a file item
    // stored before files were counted until its list is read again.
    std::optional<int64_t> fileCount;

    bool operator==(const HistoryItem&) const = default;
};

} // namespace varnet
