#pragma once

#include <QString>
#include <vector>

namespace varnet {

// One step that turns a list of rows into another, in the terms of a list model: the rows are
// numbered as they stand just before the step, as beginRemoveRows, beginMoveRows and
// beginInsertRows want them.
struct ListStep {
    enum class Kind { remove, move, insert };
    Kind kind;
    int first = 0; // remove: the first row gone; move: the row moved; insert: the first new row
    int last = 0;  // remove and insert: the last row of the range; move: the same as first
    int to = 0;    // move: the row it goes before, numbered before the move
    bool operator==(const ListStep&) const = default;
};

// The steps from one list of unique keys to another: removals first (bottom up, in ranges), then
// the fewest single-row moves (the rows outside the longest run kept in order), then insertions
// (top down, in ranges). Applying them in order to before gives after.
namespace listDiff {

std::vector<ListStep> steps(const std::vector<QString>& before, const std::vector<QString>& after);
// Applies the steps to a copy of the keys; what the tests and the model's own check compare.
std::vector<QString> apply(std::vector<QString> keys, const std::vector<ListStep>& steps,
                           const std::vector<QString>& after);

} // namespace listDiff
} // namespace varnet
