#include "ui/panel/grid_navigation.h"

#include <algorithm>

namespace varnet::gridNavigation {

int columns(double gridWidth) {
    const double fit = (gridWidth - kInset + kSpacing) / (kMinimumColumnWidth + kSpacing);
    return std::max(1, int(fit));
}

int verticalTarget(int current, int rows, int columns, int count) {
    const int target = current + rows * columns;
    if (target < 0)
        return current;
    if (target < count)
        return target;
    const bool lowerRowExists = current / columns < (count - 1) / columns;
    return lowerRowExists ? count - 1 : current;
}

} // namespace varnet::gridNavigation
