/*
 * Answers each request through the stored lookup, reports the original size, and shrinks the image
 * to fit the requested size but never enlarges it.
 */
#include "ui/panel/lookup_image_provider.h"

namespace varnet {

LookupImageProvider::LookupImageProvider(std::function<QImage(const QString& id)> lookup)
    : QQuickImageProvider(QQuickImageProvider::Image), m_lookup(std::move(lookup)) {}

QImage LookupImageProvider::requestImage(const QString& id, QSize* size,
                                         const QSize& requestedSize) {
    QImage image = m_lookup(id);
    if (size)
        *size = image.size();
    if (image.isNull() || !requestedSize.isValid())
        return image;
    const QSize target = image.size().scaled(requestedSize, Qt::KeepAspectRatio);
    // Fitting 200 × 100 into 400 × 400 gives a 400 × 200 target, which is wider than the image, so
    // the image is returned unscaled.
    if (target.width() >= image.width())
        return image;
    return image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace varnet
