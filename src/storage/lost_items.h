#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace varnet {
class BlobStore;
class DatabaseConnection;
} // namespace varnet

// Items of a damaged history whose own rows are lost while their representations survive:
// the asset rows and the blob files they name are enough to list, search and paste them
// again. What only the item row held (the source application, the pin, an image's title and
// thumbnail) is gone; an image is recognised again.
namespace varnet::lostItems {

struct Rebuilt {
    int64_t id = 0;
    // The full-text row's text, from the plain-text representation.
    std::optional<QString> fullText;
};

// Inserts into main.item every item of the attached damaged history "old" that main does not
// hold, when its asset rows (read one by one, by assetRowIds) number its representations
// 0, 1, 2, … without a gap and every blob they name is on disk with the recorded size. The
// item keeps its id; its date is that of its newest blob file. Returns the items rebuilt.
std::vector<Rebuilt> rebuild(DatabaseConnection& db, const std::set<int64_t>& assetRowIds,
                             const BlobStore& blobs);

// A full-text row for each rebuilt item that has none yet.
void addSearchRows(DatabaseConnection& db, const std::vector<Rebuilt>& items);

} // namespace varnet::lostItems
