// Arbitrary bytes stored as an image, turned into a thumbnail as at ingest.
#include "fuzz_check.h"
#include "storage/thumbnail_generator.h"
#include "storage/vips_images.h"

#include <QCoreApplication>

using namespace varnet;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    vipsImages::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto thumbnail = thumbnailGenerator::generate(bytes, 64)) {
        FUZZ_CHECK(thumbnail->pixelWidth > 0 && thumbnail->pixelHeight > 0);
        FUZZ_CHECK(!thumbnail->data.isEmpty());
    }
    return 0;
}
