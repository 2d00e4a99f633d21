#pragma once

namespace varnet::gridNavigation {

// The grid's inset (2 × 12), the spacing between columns and the narrowest column.
constexpr double kInset = 24;
constexpr double kSpacing = 8;
constexpr double kMinimumColumnWidth = 140;

// How many columns of at least 140 points fit a grid area this wide; at least one.
int columns(double gridWidth);
// Where a vertical move by rows grid rows lands: past the top it stays; past the bottom it
// jumps to the last item when a lower row exists, else it stays.
int verticalTarget(int current, int rows, int columns, int count);

} // namespace varnet::gridNavigation
