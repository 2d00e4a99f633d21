#include "storage/thumbnail_generator.h"

#include "core/image_bounds.h"
#include "core/logging.h"
#include "storage/vips_images.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <cstring>
#include <libheif/heif.h>

namespace varnet::thumbnailGenerator {

namespace {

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

// Qt reads PNG and JPEG fastest here (JPEG scaled while decoding) and refuses cut-off PNG.
// recognised tells whether Qt knows the format; what it knows but cannot decode is broken, and
// so is an image declaring more pixels than may be decoded.
std::optional<QImage> decodeWithQt(const QByteArray& bytes, QSize bound, QSize& source,
                                   bool& recognised) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    source = reader.size();
    // Without a declared size there is nothing to check before decoding: libvips reads it.
    recognised = reader.canRead() && source.isValid();
    if (!recognised || !imageBounds::isDecodable(source))
        return std::nullopt;
    reader.setScaledSize(imageBounds::fitted(source, bound));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Readers that cannot scale while decoding, or that turn the image, are caught up here.
    if (image.width() > bound.width() || image.height() > bound.height())
        image = image.scaled(imageBounds::fitted(image.size(), bound), Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    return image;
}

heif_error appendTo(heif_context*, const void* data, size_t size, void* target) {
    static_cast<QByteArray*>(target)->append(static_cast<const char*>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// HEIC through libheif's x265 encoder at quality 80. Its "ultrafast" preset encodes a
// thumbnail in a fraction of the default preset's time for slightly larger files.
QByteArray encodeHeic(const QImage& image) {
    const bool alpha = image.hasAlphaChannel();
    const QImage pixels =
        image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const int bytesPerPixel = alpha ? 4 : 3;
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* frame = nullptr;
    heif_image_handle* handle = nullptr;
    QByteArray data;
    bool ok =
        heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code ==
            heif_error_Ok &&
        heif_encoder_set_lossy_quality(encoder, 80).code == heif_error_Ok &&
        heif_image_create(pixels.width(), pixels.height(), heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                          &frame)
                .code == heif_error_Ok &&
        heif_image_add_plane(frame, heif_channel_interleaved, pixels.width(), pixels.height(), 8)
                .code == heif_error_Ok;
    if (ok) {
        heif_encoder_set_parameter_string(encoder, "preset", "ultrafast");
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(frame, heif_channel_interleaved, &stride);
        for (int y = 0; y < pixels.height(); ++y)
            std::memcpy(plane + y * stride, pixels.constScanLine(y),
                        size_t(pixels.width()) * bytesPerPixel);
        heif_writer writer{1, &appendTo};
        ok = heif_context_encode_image(context, frame, encoder, nullptr, &handle).code ==
                 heif_error_Ok &&
             heif_context_write(context, &writer, &data).code == heif_error_Ok;
    }
    if (handle)
        heif_image_handle_release(handle);
    if (frame)
        heif_image_release(frame);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    return ok ? data : QByteArray();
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
    const QSize bound(maxPixelSize, maxPixelSize);
    bool recognised = false;
    std::optional<QImage> image = decodeWithQt(bytes, bound, source, recognised);
    if (!recognised)
        image = vipsImages::decode(bytes, bound, &source);
    if (!image || source.width() <= 0 || source.height() <= 0)
        return std::nullopt;
    const auto data = encode(*image);
    if (!data)
        return std::nullopt;
    return Output{*data, source.width(), source.height()};
}

} // namespace varnet::thumbnailGenerator
