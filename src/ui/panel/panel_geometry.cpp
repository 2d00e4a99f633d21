/*
 * Centres a window of the given size on the available area, raised by 8 % of the area's height. On
 * 0, 0, 1920 × 1080, an 808 × 588 window lands at 556, 160 (453.6 − 294 rounds to 160).
 */
#include "ui/panel/panel_geometry.h"

#include <cmath>

namespace varnet::panelGeometry {

QRect frame(const QRect& available, const QSize& size) {
    const double centreX = available.x() + available.width() / 2.0;
    const double centreY = available.y() + available.height() / 2.0 - 0.08 * available.height();
    return QRect(int(std::lround(centreX - size.width() / 2.0)),
                 int(std::lround(centreY - size.height() / 2.0)), size.width(), size.height());
}

} // namespace varnet::panelGeometry
