#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <optional>

// Images decoded through libvips, for the formats Qt cannot read here (HEIC among others).
namespace varnet::vipsImages {

// Starts libvips once; safe to call again from any thread after the first call returned.
void start();
// The whole image with its orientation applied; nothing when libvips cannot read the bytes.
std::optional<QImage> decode(const QByteArray& bytes);
// The image scaled down so its longer side is at most maxPixelSize, with its orientation
// applied; source receives the stored image's own size. Cut-off files give nothing.
std::optional<QImage> thumbnail(const QByteArray& bytes, int maxPixelSize, QSize& source);

} // namespace varnet::vipsImages
