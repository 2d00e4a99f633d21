#pragma once

#include <QByteArray>
#include <optional>

// Small encoded previews of images for lists and grids. Stateless and safe from any thread;
// never throws: an image that cannot be read or encoded gives no thumbnail.
namespace varnet::thumbnailGenerator {

struct Output {
    QByteArray data;    // HEIC, or PNG when HEIC encoding fails
    int pixelWidth = 0; // of the source image, not the thumbnail
    int pixelHeight = 0;
};

// Decodes the bytes with their orientation applied and scales them so that the longer side
// is at most maxPixelSize.
std::optional<Output> generate(const QByteArray& bytes, int maxPixelSize);

} // namespace varnet::thumbnailGenerator
