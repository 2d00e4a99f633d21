// glib names a member "signals", which Qt defines as a keyword: libvips comes first.
#include <vips/vips8>

#include "storage/vips_images.h"

#include <mutex>

namespace varnet::vipsImages {

namespace {

// 8-bit sRGB with three or four bands, copied into a QImage of its own.
std::optional<QImage> toQImage(vips::VImage image) {
    try {
        image = image.colourspace(VIPS_INTERPRETATION_sRGB).cast(VIPS_FORMAT_UCHAR);
        if (image.bands() == 2 || image.bands() > 4)
            image = image.extract_band(0, vips::VImage::option()->set("n", 3));
        if (image.bands() == 1)
            image = image.bandjoin({image, image});
        const bool alpha = image.bands() == 4;
        // The pixels are copied to memory before they are read.
        size_t length = 0;
        void* pixels = image.write_to_memory(&length);
        const QImage view(static_cast<const uchar*>(pixels), image.width(), image.height(),
                          image.width() * image.bands(),
                          alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        QImage copy = view.copy();
        g_free(pixels);
        return copy;
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

} // namespace

void start() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (VIPS_INIT("varnet") != 0)
            vips_error_clear();
    });
}

std::optional<QImage> decode(const QByteArray& bytes) {
    start();
    try {
        vips::VImage image = vips::VImage::new_from_buffer(
            bytes.constData(), size_t(bytes.size()), "", vips::VImage::option()->set("fail", true));
        return toQImage(image.autorot());
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

std::optional<QImage> thumbnail(const QByteArray& bytes, int maxPixelSize, QSize& source) {
    start();
    VipsImage* header =
        vips_image_new_from_buffer(bytes.constData(), size_t(bytes.size()), "", nullptr);
    if (!header) {
        vips_error_clear();
        return std::nullopt;
    }
    source = QSize(vips_image_get_width(header), vips_image_get_height(header));
    g_object_unref(header);

    VipsImage* scaled = nullptr;
    if (vips_thumbnail_buffer(const_cast<char*>(bytes.constData()), size_t(bytes.size()), &scaled,
                              maxPixelSize, "height", maxPixelSize, "size", VIPS_SIZE_DOWN,
                              "option_string", "fail_on=truncated", nullptr) != 0) {
        vips_error_clear();
        return std::nullopt;
    }
    return toQImage(vips::VImage(scaled));
}

} // namespace varnet::vipsImages
