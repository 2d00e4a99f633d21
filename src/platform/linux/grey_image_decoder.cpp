// glib names a member "signals", which Qt's headers define as a keyword: libvips goes first.
#include <vips/vips8>

#include "platform/linux/grey_image_decoder.h"

#include "core/error.h"

#include <mutex>

namespace varnet::greyImageDecoder {

namespace {

void startVips() {
    static std::once_flag started;
    std::call_once(started, [] {
        if (VIPS_INIT("varnet") != 0)
            vips_error_exit("libvips could not start");
        // Every image is decoded once; the operation cache would only keep its pixels (tens
        // of megabytes for a photo) alive in an idle application.
        vips_cache_set_max(0);
    });
}

} // namespace

GreyImage decode(const QByteArray& bytes) {
    startVips();
    try {
        using vips::VImage;
        VImage image =
            VImage::new_from_buffer(bytes.constData(), size_t(bytes.size()), "",
                                    VImage::option()->set("fail_on", VIPS_FAIL_ON_TRUNCATED));
        image = image.autorot();
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
        if (image.has_alpha())
            image = image.flatten(VImage::option()->set("background", std::vector<double>{255}));
        image = image.colourspace(VIPS_INTERPRETATION_B_W);
        if (image.bands() > 1)
            image = image.extract_band(0);
        if (image.format() != VIPS_FORMAT_UCHAR)
            image = image.cast(VIPS_FORMAT_UCHAR);

        GreyImage grey;
        grey.width = image.width();
        grey.height = image.height();
        size_t size = 0;
        void* memory = image.write_to_memory(&size);
        grey.pixels = QByteArray(static_cast<const char*>(memory), qsizetype(size));
        g_free(memory);
        return grey;
    } catch (const vips::VError& error) {
        vips_error_clear();
        throw Error(QStringLiteral("The image could not be decoded: %1")
                        .arg(QString::fromUtf8(error.what()).trimmed()));
    }
}

} // namespace varnet::greyImageDecoder
