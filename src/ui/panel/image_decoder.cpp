/*
 * Decodes stored image bytes into a picture that fits a bound, trying Qt's reader first and
 * handing to libvips whatever Qt cannot read or does not size. Qt decodes straight to the fitted
 * size, and a result that is still larger is scaled down smoothly.
 */
#include "ui/panel/image_decoder.h"

#include "core/image_bounds.h"
#include "storage/vips_images.h"

#include <QBuffer>
#include <QImageReader>

namespace varnet::imageDecoder {

std::optional<QImage> decode(const QByteArray& bytes, QSize bound) {
    if (bytes.isEmpty() || bound.isEmpty())
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize declared = reader.size();
    // What Qt cannot read, or reads without declaring a size first, goes to libvips.
    if (!reader.canRead() || !declared.isValid())
        return vipsImages::decode(bytes, bound);
    // A declared size over the limit ends here, without libvips.
    if (!imageBounds::isDecodable(declared))
        return std::nullopt;
    reader.setScaledSize(imageBounds::fitted(declared, bound));
    QImage image = reader.read();
    if (image.isNull())
        return vipsImages::decode(bytes, bound);
    if (image.width() > bound.width() || image.height() > bound.height())
        image = image.scaled(imageBounds::fitted(image.size(), bound), Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    return image;
}

} // namespace varnet::imageDecoder
