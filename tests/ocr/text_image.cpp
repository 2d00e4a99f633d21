/*
 * Test helpers that draw images with known content and turn them into file bytes. renderText draws
 * rows of dark grey text on white from a fixed left margin. renderPhoto draws a cluttered gradient
 * scene with one light sign of text in it. encode writes either image in a named format, so the
 * recognizers under test get real encoded files.
 */
#include "ocr/text_image.h"

#include <QBuffer>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <stdexcept>

namespace varnet::test {

QImage renderText(QSize size, const std::vector<TextRow>& rows) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QColor(20, 20, 20));
    // y moves down by the row's size to reach its baseline, and then again after drawing, so each
    // row takes twice its size. Example: rows of 44 and 22 put baselines at 84 and 150.
    int y = 40;
    for (const TextRow& row : rows) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(row.pixelSize);
        painter.setFont(font);
        y += row.pixelSize;
        painter.drawText(40, y, row.text);
        y += row.pixelSize;
    }
    return image;
}

QImage renderPhoto(QSize size, const QString& sign) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(90, 140, 200));
    sky.setColorAt(1, QColor(60, 110, 40));
    painter.fillRect(image.rect(), sky);
    // Fixed seed: the same picture every run.
    QRandomGenerator random(42);
    painter.setPen(Qt::NoPen);
    // 400 translucent discs (alpha 90) with radii from 20 to 219 cover the gradient, so the sign
    // sits in clutter.
    for (int blob = 0; blob < 400; ++blob) {
        painter.setBrush(QColor(random.bounded(256), random.bounded(256), random.bounded(256), 90));
        const int radius = 20 + random.bounded(200);
        painter.drawEllipse(QPoint(random.bounded(size.width()), random.bounded(size.height())),
                            radius, radius);
    }
    // The sign is a quarter of the width and a tenth of the height, placed a third of the way
    // across and down. Its font is a third of the board height.
    const QRect board(size.width() / 3, size.height() / 3, size.width() / 4, size.height() / 10);
    painter.fillRect(board, QColor(245, 245, 235));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(board.height() / 3);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    painter.drawText(board, Qt::AlignCenter, sign);
    return image;
}

QByteArray encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // save returns false when Qt has no writer for the format. That becomes an exception, so a
    // test never goes on with empty bytes.
    if (!image.save(&buffer, format))
        throw std::runtime_error(std::string("no image writer for ") + format);
    return bytes;
}

} // namespace varnet::test
