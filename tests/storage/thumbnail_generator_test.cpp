#include "storage/test_images.h"
#include "storage/thumbnail_generator.h"
#include "support/bomb_image.h"

#include <QImage>
#include <QLoggingCategory>
#include <gtest/gtest.h>

using namespace varnet;
namespace images = varnet::test::images;

namespace {

QByteArray translucentPng() {
    QImage image(600, 300, QImage::Format_ARGB32);
    image.fill(QColor(0, 128, 255, 100));
    return images::encode(image, "PNG");
}

} // namespace

TEST(ThumbnailGenerator, ScalesLongerSideAndKeepsSourceSize) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QSize thumbnail;
    };
    const Case cases[] = {
        {"large png", images::png(4000, 3000), QSize(256, 192)},
        {"tall jpeg", images::jpeg(300, 1200), QSize(64, 256)},
        {"small png stays", images::png(100, 40), QSize(100, 40)},
        {"transparent png", translucentPng(), QSize(256, 128)},
        {"heic", images::heic(640, 480), QSize(256, 192)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto output = thumbnailGenerator::generate(c.bytes, 256);
        ASSERT_TRUE(output);
        const auto decoded = images::decode(output->data);
        ASSERT_TRUE(decoded);
        EXPECT_TRUE(decoded->format.startsWith("heifload")); // HEIC is preferred
        EXPECT_EQ(decoded->size, c.thumbnail);
        const auto source = images::decode(c.bytes);
        EXPECT_EQ(QSize(output->pixelWidth, output->pixelHeight), source->size);
    }
}

TEST(ThumbnailGenerator, AppliesOrientation) {
    // Stored 40×20 (red left, blue right); orientation 6 shows it turned clockwise: red on top.
    const auto output = thumbnailGenerator::generate(images::halvesJpeg(40, 20, 6), 256);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->pixelWidth, 40);
    EXPECT_EQ(output->pixelHeight, 20);
    const auto decoded = images::decode(output->data);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size, QSize(20, 40));
    EXPECT_GT(decoded->topLeft.red(), 180);
    EXPECT_LT(decoded->topLeft.blue(), 80);
    EXPECT_GT(decoded->bottomRight.blue(), 180);
}

TEST(ThumbnailGenerator, UnreadableBytesGiveNothingAndLogNothing) {
    static int logged = 0;
    QLoggingCategory::setFilterRules(QStringLiteral("org.varnet.Varnet.thumbnail=true"));
    const auto previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString&) {
            if (context.category && QByteArray(context.category).contains("thumbnail"))
                ++logged;
        });
    const QByteArray jpeg = images::jpeg(400, 300);
    const QByteArray png = images::png(400, 300);
    QByteArray corrupt = png;
    for (qsizetype i = 100; i < corrupt.size(); i += 7)
        corrupt[i] = char(corrupt[i] ^ 0x5a);
    const QByteArray cases[] = {
        QByteArray("this is plain text, not an image"),
        QByteArray(),
        jpeg.left(jpeg.size() / 2),
        png.left(png.size() / 2),
        corrupt,
        // Declares 2.5 billion pixels in a few hundred kilobytes.
        test::bombPng(50000, 50000),
    };
    for (const QByteArray& bytes : cases)
        EXPECT_FALSE(thumbnailGenerator::generate(bytes, 256)) << bytes.size() << " bytes";
    qInstallMessageHandler(previous);
    EXPECT_EQ(logged, 0);
}
