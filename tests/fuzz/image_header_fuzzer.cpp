// The declared size of arbitrary bytes, read by Qt and by libvips as every decoder does before
// decoding, and the decoding bounds worked out from it.
#include "core/image_bounds.h"
#include "fuzz_check.h"
#include "storage/vips_images.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>

using namespace varnet;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    vipsImages::start();
    return 0;
}

namespace {

void checkBounds(QSize declared) {
    if (!declared.isValid())
        return;
    const QSize bound(97, 61);
    const QSize fitted = imageBounds::fitted(declared, bound);
    FUZZ_CHECK(fitted.width() >= 1 && fitted.height() >= 1);
    FUZZ_CHECK(fitted.width() <= std::max(1, std::min(declared.width(), bound.width())));
    FUZZ_CHECK(fitted.height() <= std::max(1, std::min(declared.height(), bound.height())));
    const QSize area = imageBounds::fittedToArea(declared, 4096ll * 4096, 32000);
    FUZZ_CHECK(area.width() >= 1 && area.height() >= 1);
    FUZZ_CHECK(area.width() <= std::max(declared.width(), 1) && area.width() <= 32000);
    FUZZ_CHECK(qint64(area.width()) * area.height() <= std::max<qint64>(4096ll * 4096, 32000));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (reader.canRead())
        checkBounds(reader.size());
    if (const std::optional<QSize> declared = vipsImages::declaredSize(bytes))
        checkBounds(*declared);
    return 0;
}
