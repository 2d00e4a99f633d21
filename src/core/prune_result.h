/*
 * Totals from one pruning; each field starts at zero.
 */
#pragma once

#include <cstdint>

namespace varnet {

struct PruneResult {
    int64_t itemsDeleted = 0;
    int64_t blobsRemoved = 0;
    int64_t bytesFreed = 0;

    bool operator==(const PruneResult&) const = default;
};

} // namespace varnet
