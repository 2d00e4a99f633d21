#pragma once

#include <QByteArray>
#include <QSize>

namespace varnet {

// An 8-bit greyscale picture, one byte per pixel, rows without padding.
struct GreyImage {
    QByteArray pixels;
    int width = 0;
    int height = 0;
};

// Decodes any stored image format (PNG, JPEG, TIFF, WebP, HEIC, …) through libvips into
// greyscale, upright by its orientation tag, transparency laid on white.
namespace greyImageDecoder {

// Recognition reads text as well from a few thousand pixels per side; larger images are
// scaled down to this many pixels, and no side longer than Tesseract takes.
constexpr qint64 kMaxPixels = 4096ll * 4096;
constexpr int kMaxSide = 32000;

// The size an image declaring this size is decoded at.
QSize decodedSize(QSize declared);
// Throws Error when the bytes are no image libvips can read, or the image declares more pixels
// than may be decoded.
GreyImage decode(const QByteArray& bytes);

} // namespace greyImageDecoder
} // namespace varnet
