// glib names a member "signals", which Qt defines as a keyword: libvips comes first.
#include <vips/vips8>

#include "storage/thumbnail_generator.h"

#include "core/logging.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <mutex>

namespace varnet::thumbnailGenerator {

namespace {

void startVips() {
    static std::once_flag once;
    std::call_once(once, [] { VIPS_INIT("varnet"); });
}

bool isJpeg(const QByteArray& bytes) {
    return bytes.startsWith("\xFF\xD8\xFF");
}

// Qt's JPEG reader fills a cut-off file with grey and reports success. Markers cannot occur
// inside entropy-coded data (0xFF is stuffed there), so a complete file has an end-of-image
// marker after its last start-of-scan.
bool isCutOffJpeg(const QByteArray& bytes) {
    const qsizetype lastScan = bytes.lastIndexOf("\xFF\xDA");
    return lastScan < 0 || bytes.lastIndexOf("\xFF\xD9") < lastScan;
}

QSize boundedSize(QSize size, int maxPixelSize) {
    if (size.width() <= maxPixelSize && size.height() <= maxPixelSize)
        return size;
    return size.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// Qt reads PNG and JPEG fastest here (JPEG scaled while decoding) and refuses cut-off PNG.
std::optional<QImage> decodeWithQt(const QByteArray& bytes, int maxPixelSize, QSize& source) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return std::nullopt;
    source = reader.size();
    if (source.isValid())
        reader.setScaledSize(boundedSize(source, maxPixelSize));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (!source.isValid())
        source = image.size();
    if (image.width() > maxPixelSize || image.height() > maxPixelSize)
        image = image.scaled(boundedSize(image.size(), maxPixelSize), Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    return image;
}

// libvips covers what Qt cannot read here (HEIC among others).
std::optional<QImage> decodeWithVips(const QByteArray& bytes, int maxPixelSize, QSize& source) {
    startVips();
    VipsImage* header =
        vips_image_new_from_buffer(bytes.constData(), size_t(bytes.size()), "", nullptr);
    if (!header) {
        vips_error_clear();
        return std::nullopt;
    }
    source = QSize(vips_image_get_width(header), vips_image_get_height(header));
    g_object_unref(header);

    VipsImage* thumbnail = nullptr;
    if (vips_thumbnail_buffer(const_cast<char*>(bytes.constData()), size_t(bytes.size()),
                              &thumbnail, maxPixelSize, "height", maxPixelSize, "size",
                              VIPS_SIZE_DOWN, "option_string", "fail_on=truncated", nullptr) != 0) {
        vips_error_clear();
        return std::nullopt;
    }
    try {
        // The pixels are copied to memory before they are read.
        vips::VImage image(thumbnail);
        image = image.colourspace(VIPS_INTERPRETATION_sRGB).cast(VIPS_FORMAT_UCHAR);
        if (image.bands() == 2 || image.bands() > 4)
            image = image.extract_band(0, vips::VImage::option()->set("n", 3));
        if (image.bands() == 1)
            image = image.bandjoin({image, image});
        const bool alpha = image.bands() == 4;
        size_t length = 0;
        void* pixels = image.write_to_memory(&length);
        QImage result(static_cast<const uchar*>(pixels), image.width(), image.height(),
                      image.width() * image.bands(),
                      alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        QImage copy = result.copy();
        g_free(pixels);
        return copy;
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

QByteArray encodeHeic(const QImage& image) {
    startVips();
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    VipsImage* in = vips_image_new_from_memory(rgba.constBits(), size_t(rgba.sizeInBytes()),
                                               rgba.width(), rgba.height(), 4, VIPS_FORMAT_UCHAR);
    if (!in) {
        vips_error_clear();
        return {};
    }
    // new_from_memory needs rows without padding; RGBA rows of Qt are always 4-byte aligned.
    void* buffer = nullptr;
    size_t length = 0;
    const int code = vips_heifsave_buffer(in, &buffer, &length, "Q", 80, "compression",
                                          VIPS_FOREIGN_HEIF_COMPRESSION_HEVC, nullptr);
    g_object_unref(in);
    if (code != 0) {
        vips_error_clear();
        return {};
    }
    QByteArray data(static_cast<const char*>(buffer), qsizetype(length));
    g_free(buffer);
    return data;
}

QByteArray encodePng(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return data;
}

std::optional<QByteArray> encode(const QImage& image) {
    QByteArray data = encodeHeic(image);
    if (data.isEmpty())
        data = encodePng(image);
    if (data.isEmpty()) {
        qCCritical(log::thumbnail, "failed to encode thumbnail");
        return std::nullopt;
    }
    return data;
}

} // namespace

std::optional<Output> generate(const QByteArray& bytes, int maxPixelSize) {
    QSize source;
    if (isJpeg(bytes) && isCutOffJpeg(bytes))
        return std::nullopt;
    std::optional<QImage> image = decodeWithQt(bytes, maxPixelSize, source);
    if (!image)
        image = decodeWithVips(bytes, maxPixelSize, source);
    if (!image || source.width() <= 0 || source.height() <= 0)
        return std::nullopt;
    const auto data = encode(*image);
    if (!data)
        return std::nullopt;
    return Output{*data, source.width(), source.height()};
}

} // namespace varnet::thumbnailGenerator
