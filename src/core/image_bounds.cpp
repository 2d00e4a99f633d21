/*
 * Derives decode sizes for stored images: both fitting functions compute one scale factor, and
 * scaledBy applies it to each side and never enlarges.
 */
#include "core/image_bounds.h"

#include <algorithm>
#include <cmath>

namespace varnet::imageBounds {

namespace {

QSize scaledBy(QSize declared, double scale) {
    if (scale >= 1.0)
        return declared;
    // Flooring keeps the size inside the bound, and the minimum of one pixel keeps 10000×1 at
    // scale 0.01 from becoming 100×0.
    return QSize(std::max(1, int(std::floor(declared.width() * scale))),
                 std::max(1, int(std::floor(declared.height() * scale))));
}

} // namespace

bool isDecodable(QSize declared) {
    // The 64-bit product avoids int overflow.
    return declared.width() > 0 && declared.height() > 0 &&
           qint64(declared.width()) * declared.height() <= kMaxPixels;
}

QSize fitted(QSize declared, QSize bound) {
    if (declared.width() <= 0 || declared.height() <= 0 || bound.width() <= 0 ||
        bound.height() <= 0)
        return QSize(1, 1);
    const double scale = std::min(double(bound.width()) / declared.width(),
                                  double(bound.height()) / declared.height());
    return scaledBy(declared, scale);
}

QSize fittedToArea(QSize declared, qint64 maxPixels, int maxSide) {
    if (declared.width() <= 0 || declared.height() <= 0)
        return QSize(1, 1);
    const double pixels = double(declared.width()) * declared.height();
    // Area grows with the square of the scale: 4000×3000 limited to 3 million pixels gives
    // sqrt(0.25) = 0.5, so 2000×1500.
    const double scale =
        std::min({std::sqrt(double(std::max<qint64>(maxPixels, 1)) / pixels),
                  double(maxSide) / declared.width(), double(maxSide) / declared.height()});
    return scaledBy(declared, scale);
}

} // namespace varnet::imageBounds
