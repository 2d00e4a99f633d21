#pragma once

namespace varnet::gridNavigation {

// The grid's inset (2 × 12), the spacing between columns and the narrowest column.
constexpr double kInset = 24;
constexpr double kSpacing = 8;
constexpr double kMinimumColumnWidth = 140;

// The pitch and the inset of the list's rows and of the grid's card rows.
constexpr double kListRowPitch = 52 + 2;
constexpr double kListInset = 16;
constexpr double kGridRowPitch = 142 + 6;

// How many columns of at least 140 points fit a grid area this wide; at least one.
int columns(double gridWidth);
// Where a vertical move by rows grid rows lands: past the top it stays; past the bottom it
// jumps to the last item when a lower row exists, else it stays.
int verticalTarget(int current, int rows, int columns, int count);
// How many whole rows (list) or card rows (grid) a results area this high shows; at least one.
int listRowsInView(double height);
int gridRowsInView(double height);
// Where a move by rows rows (a page, or several) lands: clamped to the results, so that a page
// past either end stops on the first or the last result.
int pageTarget(int current, int rows, int columns, int count);

} // namespace varnet::gridNavigation
