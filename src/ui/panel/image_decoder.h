#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <optional>

// Turns stored image bytes into a picture for the views: whatever Qt reads itself, and through
// libvips what it cannot (HEIC, the format of stored thumbnails, among others).
namespace varnet::imageDecoder {

// The image scaled down to fit inside bound, with its orientation applied. Nothing when the
// bytes are no image either can read, or the image declares more pixels than may be decoded.
std::optional<QImage> decode(const QByteArray& bytes, QSize bound);

} // namespace varnet::imageDecoder
