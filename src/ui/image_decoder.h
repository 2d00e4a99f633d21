#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

// Turns stored image bytes into a picture for the views: whatever Qt reads itself, and through
// libvips what it cannot (HEIC, the format of stored thumbnails, among others).
namespace varnet::imageDecoder {

// Nothing when the bytes are no image either can read.
std::optional<QImage> decode(const QByteArray& bytes);

} // namespace varnet::imageDecoder
