// glib names a member "signals", which Qt defines as a keyword: libvips comes first.
#include <vips/vips8>

#include "storage/vips_images.h"

#include "core/image_bounds.h"

#include <algorithm>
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
        // Stored images come from any application: the loaders libvips does not count as safe
        // for untrusted input (ImageMagick among them) stay out.
        vips_block_untrusted_set(TRUE);
    });
}

std::optional<QSize> declaredSize(const QByteArray& bytes) {
    start();
    // Opening reads the header only; pixels are decoded when they are first asked for.
    VipsImage* header =
        vips_image_new_from_buffer(bytes.constData(), size_t(bytes.size()), "", nullptr);
    if (!header) {
        vips_error_clear();
        return std::nullopt;
    }
    const QSize size(vips_image_get_width(header), vips_image_get_height(header));
    g_object_unref(header);
    return size;
}

std::optional<QImage> decode(const QByteArray& bytes, QSize bound, QSize* declared) {
    const std::optional<QSize> size = declaredSize(bytes);
    if (!size || !imageBounds::isDecodable(*size))
        return std::nullopt;
    if (declared)
        *declared = *size;
    // Shrinks while loading where the format allows it and streams the rest, so the whole
    // image is never held in memory.
    VipsImage* scaled = nullptr;
    if (vips_thumbnail_buffer(const_cast<char*>(bytes.constData()), size_t(bytes.size()), &scaled,
                              std::max(1, bound.width()), "height", std::max(1, bound.height()),
                              "size", VIPS_SIZE_DOWN, "option_string", "fail_on=truncated",
                              nullptr) != 0) {
        vips_error_clear();
        return std::nullopt;
    }
    return toQImage(vips::VImage(scaled));
}

} // namespace varnet::vipsImages
