#pragma once

#include <QString>
#include <cstdint>

namespace varnet {
class BlobStore;
}

// Looks at the history file before the application opens it for good. A file damaged inside
// still opens, and every later write would fail where only the log sees it; a history that
// cannot be written to fails the same way. Both are found here, at start, so the user can be
// told.
namespace varnet::historySalvage {

struct Outcome {
    enum class State {
        healthy,    // nothing found (or no file yet)
        recovered,  // damaged: set aside, and what could be read copied into a fresh history
        unwritable, // sound as far as read, but nothing can be saved to it
    };
    State state = State::healthy;
    // recovered: where the damaged file (and its log) now lie, untouched.
    QString damagedCopy;
    int64_t itemsRecovered = 0;
    // recovered, unwritable: SQLite's or the file system's own words.
    QString reason;
};

// How long the integrity check may read before the file is taken as sound.
constexpr int kCheckBudgetMilliseconds = 100;

// Checks the file at databasePath and, when it is damaged, moves it aside and creates a fresh
// history in its place with every item, representation and search row that can still be read;
// an item whose row is lost is made again from its representations in blobs. A history
// written by a newer version is left alone (the store refuses it). Never throws; a fresh
// history that cannot be created is left to the store's own opening.
Outcome prepare(const QString& databasePath, const BlobStore& blobs);

} // namespace varnet::historySalvage
