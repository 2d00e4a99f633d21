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

int listRowsInView(double height) {
    return std::max(1, int((height - kListInset + 2) / kListRowPitch));
}

int gridRowsInView(double height) {
    return std::max(1, int((height - kInset + 6) / kGridRowPitch));
}

int pageTarget(int current, int rows, int columns, int count) {
    if (count <= 0)
        return current;
    return std::clamp(current + rows * columns, 0, count - 1);
}

} // namespace varnet::gridNavigation
