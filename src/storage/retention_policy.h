#pragma once

#include <cstdint>

namespace varnet {

// The bounds of a prune: how many unpinned items to keep, and the largest running total of
// their bytes, newest first. Pinned items are exempt from both.
struct RetentionPolicy {
    int64_t maxItems = 500;
    int64_t maxBytes = 536'870'912;

    bool operator==(const RetentionPolicy&) const = default;
};

} // namespace varnet
