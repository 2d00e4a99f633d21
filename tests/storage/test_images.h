#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <optional>

// Real encoded images made at test time, and a decoder for whatever the thumbnails are.
namespace varnet::test::images {

// The image encoded in the given format ("PNG", "JPEG").
QByteArray encode(const QImage& image, const char* format, int quality = -1);
// A screenshot-like picture: flat panels with a few lines of detail.
QByteArray png(int width, int height);
// A photo-like picture with noise; orientation (1–8) is written as its EXIF tag.
QByteArray jpeg(int width, int height, int orientation = 1);
// The photo-like picture as HEIC (libvips/libheif), which Qt cannot read here.
QByteArray heic(int width, int height);
// Left half red, right half blue, stored with the given EXIF orientation.
QByteArray halvesJpeg(int width, int height, int orientation);

struct Decoded {
    QSize size;
    QByteArray format; // the loader libvips picked ("heifload", "pngload", …)
    QColor topLeft;
    QColor bottomRight;
};
std::optional<Decoded> decode(const QByteArray& bytes);

} // namespace varnet::test::images
