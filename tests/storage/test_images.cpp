// glib names a member "signals", which Qt defines as a keyword: libvips comes first.
#include <vips/vips8>

#include "storage/test_images.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

namespace varnet::test::images {

namespace {

QByteArray saveWithVips(const vips::VImage& image, const char* suffix) {
    void* buffer = nullptr;
    size_t length = 0;
    image.write_to_buffer(suffix, &buffer, &length);
    QByteArray bytes(static_cast<const char*>(buffer), qsizetype(length));
    g_free(buffer);
    return bytes;
}

QByteArray saveWithVips(const QImage& source, int orientation, const char* suffix) {
    VIPS_INIT("varnet-tests");
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    QByteArray packed;
    for (int y = 0; y < rgb.height(); ++y)
        packed.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
    vips::VImage image =
        vips::VImage::new_from_memory(packed.data(), size_t(packed.size()), rgb.width(),
                                      rgb.height(), 3, VIPS_FORMAT_UCHAR)
            .copy();
    image.set("orientation", orientation);
    return saveWithVips(image, suffix);
}

} // namespace

QByteArray encode(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(240, 240, 240));
    QPainter painter(&image);
    painter.fillRect(0, 0, width, height / 12, QColor(40, 44, 52));
    for (int y = height / 8; y < height; y += 40)
        painter.fillRect(width / 10, y, (y * 7919) % (width / 2) + 40, 12, QColor(30, 30, 30));
    painter.end();
    return encode(image, "PNG");
}

QByteArray jpeg(int width, int height, int orientation) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(42);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int noise = int(random.bounded(40));
            line[x] = qRgb((x * 255 / width + noise) % 256, (y * 255 / height + noise) % 256,
                           (x + y + noise) % 256);
        }
    }
    return saveWithVips(image, orientation, ".jpg[Q=90]");
}

QByteArray heic(int width, int height) {
    const QByteArray source = jpeg(width, height);
    return saveWithVips(
        vips::VImage::new_from_buffer(source.constData(), size_t(source.size()), ""),
        ".heic[Q=80]");
}

QByteArray halvesJpeg(int width, int height, int orientation) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, Qt::red);
    painter.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    painter.end();
    return saveWithVips(image, orientation, ".jpg[Q=95]");
}

std::optional<Decoded> decode(const QByteArray& bytes) {
    VIPS_INIT("varnet-tests");
    try {
        vips::VImage image =
            vips::VImage::new_from_buffer(bytes.constData(), size_t(bytes.size()), "");
        const char* loader = nullptr;
        vips_image_get_string(image.get_image(), "vips-loader", &loader);
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
        auto colour = [&](int x, int y) {
            const std::vector<double> p = image.getpoint(x, y);
            return QColor(int(p[0]), int(p[1]), int(p[2]));
        };
        return Decoded{QSize(image.width(), image.height()), QByteArray(loader ? loader : ""),
                       colour(0, 0), colour(image.width() - 1, image.height() - 1)};
    } catch (const vips::VError&) {
        return std::nullopt;
    }
}

} // namespace varnet::test::images
