#include "ui/tray_icon_image.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace varnet::trayIconImage {

namespace {

const QString kResource = QStringLiteral(":/icons/org.varnet.Varnet-symbolic.svg");

QPixmap drawnClipboard(int size, const QColor& colour) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal unit = size / 16.0;
    painter.setPen(QPen(colour, 1.5 * unit));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(3 * unit, 2.5 * unit, 10 * unit, 12 * unit), 1.5 * unit,
                            1.5 * unit);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(5.5 * unit, 1.25 * unit, 5 * unit, 2.5 * unit), unit, unit);
    return pixmap;
}

} // namespace

QIcon make() {
    if (QFile::exists(kResource))
        return QIcon(kResource);
    const QColor colour = QGuiApplication::palette().color(QPalette::WindowText);
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(drawnClipboard(size, colour));
    return icon;
}

} // namespace varnet::trayIconImage
