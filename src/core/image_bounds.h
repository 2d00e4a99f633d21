#pragma once

#include <QSize>
#include <QtGlobal>

// Limits on decoding stored images. A few kilobytes of compressed data can declare billions of
// pixels, so every decoder reads the size an image declares first, refuses what no view could
// use, and decodes the rest at the size it needs.
namespace varnet::imageBounds {

// The most pixels an image may declare and still be decoded (a large panorama has fewer).
constexpr qint64 kMaxPixels = 250'000'000;

// Whether an image declaring this size may be decoded at all.
bool isDecodable(QSize declared);
// The size to decode an image at so that it fits inside bound, keeping its aspect ratio; the
// declared size itself when it fits already. At least one pixel per side.
QSize fitted(QSize declared, QSize bound);
// The size to decode an image at so that it has at most maxPixels pixels and no side longer
// than maxSide, keeping its aspect ratio.
QSize fittedToArea(QSize declared, qint64 maxPixels, int maxSide);

} // namespace varnet::imageBounds
