#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <vector>

namespace varnet::test {

// One line of text to draw, with its font size in pixels.
struct TextRow {
    QString text;
    int pixelSize = 24;
};

// Dark text on a light background, rows from the top down, each starting at the left margin.
QImage renderText(QSize size, const std::vector<TextRow>& rows);
// A busy, photo-like picture with one small sign of text in it.
QImage renderPhoto(QSize size, const QString& sign);
// Encodes through Qt's image writers (PNG, JPEG, TIFF, WEBP).
QByteArray encode(const QImage& image, const char* format);

} // namespace varnet::test
