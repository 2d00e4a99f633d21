#pragma once

#include <QByteArray>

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

// Throws Error when the bytes are no image libvips can read.
GreyImage decode(const QByteArray& bytes);

} // namespace greyImageDecoder
} // namespace varnet
