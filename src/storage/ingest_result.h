#pragma once

#include <cstdint>

namespace varnet {

// What an ingest did: stored a new item, or moved the item with the same content to the top.
struct IngestResult {
    enum class Kind { inserted, deduplicated };

    Kind kind = Kind::inserted;
    int64_t itemId = 0;

    static IngestResult inserted(int64_t id) { return {Kind::inserted, id}; }
    static IngestResult deduplicated(int64_t id) { return {Kind::deduplicated, id}; }

    bool operator==(const IngestResult&) const = default;
};

} // namespace varnet
