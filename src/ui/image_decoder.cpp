// glib names a member "signals", which Qt defines as a keyword: libvips comes first.
#include <vips/vips8>

#include "ui/image_decoder.h"

#include <mutex>

namespace varnet::imageDecoder {

namespace {

std::optional<QImage> decodeWithVips(const QByteArray& bytes) {
    static std::once_flag once;
    std::call_once(once, [] { VIPS_INIT("varnet"); });
    try {
        vips::VImage image = vips::VImage::new_from_buffer(
            bytes.constData(), size_t(bytes.size()), "", vips::VImage::option()->set("fail", true));
        image = image.autorot().colourspace(VIPS_INTERPRETATION_sRGB).cast(VIPS_FORMAT_UCHAR);
        if (image.bands() == 2 || image.bands() > 4)
            image = image.extract_band(0, vips::VImage::option()->set("n", 3));
        if (image.bands() == 1)
            image = image.bandjoin({image, image});
        const bool alpha = image.bands() == 4;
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

std::optional<QImage> decode(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return std::nullopt;
    QImage image;
    if (image.loadFromData(bytes))
        return image;
    return decodeWithVips(bytes);
}

} // namespace varnet::imageDecoder
