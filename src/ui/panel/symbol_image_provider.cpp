#include "ui/panel/symbol_image_provider.h"

#include "ui/common/symbol_icon.h"

#include <QImageReader>
#include <QUrl>

namespace varnet {

SymbolImageProvider::SymbolImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

std::optional<SymbolImageProvider::Request> SymbolImageProvider::parse(const QString& id) {
    // "%23" stands for "#" when the colour came through a percent-encoded URL.
    const QString decoded = QUrl::fromPercentEncoding(id.toUtf8());
    const qsizetype slash = decoded.lastIndexOf(u'/');
    if (slash < 0)
        return Request{decoded, QColor()};
    const QString colorText = decoded.mid(slash + 1);
    const QColor color = QColor::fromString(colorText);
    if (!colorText.startsWith(u'#') || !color.isValid())
        return std::nullopt;
    return Request{decoded.left(slash), color};
}

QImage SymbolImageProvider::requestImage(const QString& id, QSize* size,
                                         const QSize& requestedSize) {
    const std::optional<Request> request = parse(id);
    if (!request || !symbolIcon::exists(request->name))
        return {};
    // The icons are square: one given side stands for both; none gives the drawn size.
    QSize target = requestedSize;
    if (target.width() <= 0 && target.height() > 0)
        target.setWidth(target.height());
    if (target.height() <= 0 && target.width() > 0)
        target.setHeight(target.width());
    if (target.isEmpty())
        target = QImageReader(symbolIcon::path(request->name)).size();
    QImage image = symbolIcon::render(request->name, target, request->color);
    if (size)
        *size = image.size();
    return image;
}

} // namespace varnet
