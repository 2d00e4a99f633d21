// glib names a member "signals", which Qt's headers define as a keyword: libvips goes first.
#include <vips/vips8>

#include "platform/linux/grey_image_decoder.h"

#include "core/error.h"
#include "core/image_bounds.h"

#include <algorithm>
#include <mutex>

namespace varnet::greyImageDecoder {

namespace {

void startVips() {
    static std::once_flag started;
    std::call_once(started, [] {
        if (VIPS_INIT("varnet") != 0)
            vips_error_exit("libvips could not start");
        // Stored images come from any application: the loaders libvips does not count as safe
        // for untrusted input (ImageMagick among them) stay out.
        vips_block_untrusted_set(TRUE);
        // Every image is decoded once; the operation cache would only keep its pixels (tens
        // of megabytes for a photo) alive in an idle application.
        vips_cache_set_max(0);
    });
}

// libvips' own message, or the fallback when it gave none.
QString reasonOf(const char* message, const char* fallback) {
    const QString reason = QString::fromUtf8(message).trimmed();
    return reason.isEmpty() ? QString::fromUtf8(fallback) : reason;
}

Error decodeError(const QString& reason) {
    return Error(QStringLiteral("The image could not be decoded: %1").arg(reason));
}

} // namespace

QSize decodedSize(QSize declared) {
    return imageBounds::fittedToArea(declared, kMaxPixels, kMaxSide);
}

GreyImage decode(const QByteArray& bytes) {
    startVips();
    // The header first: the size it declares decides whether and how large pixels are decoded.
    VipsImage* header =
        vips_image_new_from_buffer(bytes.constData(), size_t(bytes.size()), "", nullptr);
    if (!header) {
        const QString reason = reasonOf(vips_error_buffer(), "the format is not recognised");
        vips_error_clear();
        throw decodeError(reason);
    }
    const QSize declared(vips_image_get_width(header), vips_image_get_height(header));
    g_object_unref(header);
    if (!imageBounds::isDecodable(declared))
        throw decodeError(QStringLiteral("it declares %1×%2 pixels, more than can be read")
                              .arg(declared.width())
                              .arg(declared.height()));

    // Shrunk while loading where the format allows it and streamed otherwise, so the whole
    // image is never held; turned upright by its orientation tag.
    const QSize bound = decodedSize(declared);
    const int side = std::max(bound.width(), bound.height());
    VipsImage* scaled = nullptr;
    if (vips_thumbnail_buffer(const_cast<char*>(bytes.constData()), size_t(bytes.size()), &scaled,
                              side, "height", side, "size", VIPS_SIZE_DOWN, "option_string",
                              "fail_on=truncated", nullptr) != 0) {
        const QString reason = reasonOf(vips_error_buffer(), "its pixels cannot be read");
        vips_error_clear();
        throw decodeError(reason);
    }
    try {
        using vips::VImage;
        VImage image(scaled);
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
        if (!memory)
            throw decodeError(QStringLiteral("its pixels cannot be read"));
        grey.pixels = QByteArray(static_cast<const char*>(memory), qsizetype(size));
        g_free(memory);
        return grey;
    } catch (const vips::VError& error) {
        const QString reason = reasonOf(error.what(), "its pixels cannot be read");
        vips_error_clear();
        throw decodeError(reason);
    }
}

} // namespace varnet::greyImageDecoder
