#include "ui/image_decoder.h"

#include "storage/vips_images.h"

namespace varnet::imageDecoder {

std::optional<QImage> decode(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return std::nullopt;
    QImage image;
    if (image.loadFromData(bytes))
        return image;
    return vipsImages::decode(bytes);
}

} // namespace varnet::imageDecoder
