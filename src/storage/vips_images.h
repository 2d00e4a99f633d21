#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <optional>

// Images decoded through libvips, for the formats Qt cannot read here (HEIC among others).
namespace varnet::vipsImages {

// Starts libvips once; safe to call again from any thread after the first call returned.
void start();
// The size the image's header declares, without decoding any pixels; nothing when libvips
// cannot read the bytes.
std::optional<QSize> declaredSize(const QByteArray& bytes);
// The image with its orientation applied, scaled down to fit inside bound; nothing when
// libvips cannot read the bytes, the file is cut off, or the image declares more pixels than
// may be decoded. declared receives the stored image's own size.
std::optional<QImage> decode(const QByteArray& bytes, QSize bound, QSize* declared = nullptr);

} // namespace varnet::vipsImages
