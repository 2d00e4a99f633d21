#include "ui/panel/app_icon_image_provider.h"

#include "ui/common/app_icon_provider.h"

#include <QUrl>

namespace varnet {

// Pixmap providers are asked on the main thread, where the provider's caches live.
AppIconImageProvider::AppIconImageProvider(AppIconProvider& icons)
    : QQuickImageProvider(QQuickImageProvider::Pixmap), m_icons(icons) {}

QPixmap AppIconImageProvider::requestPixmap(const QString& id, QSize* size,
                                            const QSize& requestedSize) {
    const QString bundleID = QUrl::fromPercentEncoding(id.toUtf8());
    const QIcon icon = bundleID.isEmpty() ? QIcon() : m_icons.icon(bundleID);
    if (icon.isNull())
        return {};
    QSize target = requestedSize;
    if (target.width() <= 0)
        target.setWidth(target.height() > 0 ? target.height() : kDefaultSide);
    if (target.height() <= 0)
        target.setHeight(target.width());
    QPixmap pixmap = icon.pixmap(target, 1.0);
    // A theme without the size at hand gives a smaller picture; the view expects the size.
    if (pixmap.size() != target && !pixmap.isNull())
        pixmap = pixmap.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (size)
        *size = pixmap.size();
    return pixmap;
}

} // namespace varnet
