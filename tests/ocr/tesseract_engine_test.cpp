// glib names a member "signals", which Qt's headers define as a keyword: libvips goes first.
#include <vips/vips8>

#include "core/error.h"
#include "ocr/text_image.h"
#include "platform/linux/grey_image_decoder.h"
#include "platform/linux/tesseract_engine.h"
#include "platform/linux/tesseract_languages.h"
#include "support/bomb_image.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace varnet {
namespace {

// Each case pairs a language data name with the identifier expected back. Names for orientation
// data, equations, vertical text and a font variant must give no identifier.
TEST(TesseractLanguages, NamesLanguageDataByLanguageIdentifier) {
    struct Case {
        QString dataName;
        std::optional<QString> identifier;
    };
    const Case cases[] = {
        {"eng", "en"},
        {"deu", "de"},
        {"fra", "fr"},
        {"chi_sim", "zh-Hans"},
        {"chi_tra", "zh-Hant"},
        {"srp_latn", "sr-Latn"},
        {"osd", std::nullopt},
        {"equ", std::nullopt},
        {"chi_sim_vert", std::nullopt},
        {"deu_frak", std::nullopt},
    };
    // The data name is streamed into the failure message, which shows which case failed while
    // EXPECT_EQ keeps looping.
    for (const Case& each : cases)
        EXPECT_EQ(tesseractLanguages::identifierFor(each.dataName), each.identifier)
            << each.dataName.toStdString();
}

// Both "srp" and "srp_latn" are installed, along with both Chinese scripts. The region or script
// in the identifier must pick the one matching file: "zh-TW" gives traditional and "zh-CN"
// simplified, and bare "sr" gives "srp", not the Latin data. "de-DE" gives nothing because no
// German data is installed.
TEST(TesseractLanguages, PicksTheDataOfTheRequestedLanguageAndScript) {
    const QStringList installed = {"chi_sim", "chi_tra", "eng", "osd", "srp", "srp_latn"};
    struct Case {
        QString identifier;
        QStringList dataNames;
    };
    const Case cases[] = {
        {"en-US", {"eng"}},       {"en-GB", {"eng"}},
        {"zh-TW", {"chi_tra"}},   {"zh-CN", {"chi_sim"}},
        {"zh-Hant", {"chi_tra"}}, {"sr-Latn", {"srp_latn"}},
        {"sr", {"srp"}},          {"de-DE", {}},
    };
    for (const Case& each : cases)
        EXPECT_EQ(tesseractLanguages::dataNamesFor(each.identifier, installed), each.dataNames)
            << each.identifier.toStdString();
}

// Three inputs must throw Error: no bytes, a stream that opens like a PNG and then breaks, and a
// real PNG cut in half. Two decodable images with nothing to read must give an empty result, not
// an error.
TEST(TesseractEngine, BadImagesGiveAnErrorOrNoLines) {
    TesseractEngine engine;
    const QStringList english = {"en-US"};
    EXPECT_THROW(engine.recognize(QByteArray(), english), Error);
    EXPECT_THROW(engine.recognize(QByteArray("\x89PNG\r\n\x1a\n broken", 17), english), Error);
    const QByteArray png = test::encode(test::renderText({600, 200}, {{"Truncated", 40}}), "PNG");
    // Half of a 600×200 PNG still holds its opening header, so the failure has to come from the
    // missing pixel data.
    EXPECT_THROW(engine.recognize(png.left(png.size() / 2), english), Error);

    // A single black pixel decodes but holds no text.
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(Qt::black);
    EXPECT_TRUE(engine.recognize(test::encode(dot, "PNG"), english).empty());
    QImage blank(1200, 800, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    // Qt::transparent is black with zero alpha, so this image has no visible content at all.
    EXPECT_TRUE(engine.recognize(test::encode(blank, "PNG"), english).empty());
    // The engine is still usable after all of the above.
    EXPECT_EQ(engine.recognize(png, english).size(), 1u);
}

// bombPng builds a small file whose header declares 50000×50000 pixels. Refusal is expected with
// an Error that names that size, so the check has to run on the declared dimensions.
TEST(TesseractEngine, ImageDeclaringAHugeSizeIsRefusedBeforeItsPixelsAreDecoded) {
    // A few hundred kilobytes declaring 2.5 billion pixels: decoded whole it needs gigabytes.
    const QByteArray bomb = test::bombPng(50000, 50000);
    // The input must stay under 2 MiB, so that only its declared size, not its byte count, can be
    // the reason it is refused.
    ASSERT_LT(bomb.size(), 2 * 1024 * 1024);
    TesseractEngine engine;
    try {
        engine.recognize(bomb, {"en-US"});
        // Reached only if recognize returns normally, which means the bomb was accepted.
        FAIL() << "the bomb was read";
    } catch (const Error& error) {
        // The message must join the declared width and height with the "×" sign, not a letter x.
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("50000×50000")))
            << error.what();
    }
}

// A 9000×2400 render has 21.6 million pixels. The decoder must return greyscale at decodedSize of
// the original and no more than kMaxPixels pixels. Recognition of that smaller image must still
// give the exact text.
TEST(TesseractEngine, LargeImagesAreReadAtABoundedSize) {
    // Wider than recognition needs: decoded smaller, and the text is still read.
    const QImage wide = test::renderText({9000, 2400}, {{"Quarterly figures", 120}});
    const QByteArray png = test::encode(wide, "PNG");
    const GreyImage grey = greyImageDecoder::decode(png);
    EXPECT_EQ(QSize(grey.width, grey.height), greyImageDecoder::decodedSize(wide.size()));
    // Casting to qint64 before multiplying keeps width × height from overflowing int.
    EXPECT_LE(qint64(grey.width) * grey.height, greyImageDecoder::kMaxPixels);
    // One byte per pixel with no row padding: exactly width × height entries.
    EXPECT_EQ(grey.pixels.size(), qsizetype(grey.width) * grey.height);

    TesseractEngine engine;
    const auto lines = engine.recognize(png, {"en-US"});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, QStringLiteral("Quarterly figures"));
}

TEST(TesseractEngine, DecodeErrorsAlwaysNameAReason) {
    // Both an empty buffer and plain text must throw Error. The message must start with the fixed
    // prefix and carry more text after it.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("plain words, no image")}) {
        try {
            greyImageDecoder::decode(bytes);
            FAIL() << "decoded " << bytes.constData();
        } catch (const Error& error) {
            const QString message = QString::fromUtf8(error.what());
            EXPECT_TRUE(message.startsWith(QStringLiteral("The image could not be decoded: ")));
            // A message longer than the prefix alone means a reason was appended after the colon.
            EXPECT_GT(message.size(), QStringLiteral("The image could not be decoded: ").size())
                << error.what();
        }
    }
}

// Transparent pixels are black with zero alpha. The expected dark-text-on-white reading therefore
// needs alpha to be laid over white, not dropped.
TEST(TesseractEngine, TransparentScreenshotIsReadAsDarkTextOnWhite) {
    QImage image(700, 160, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The painter is scoped so it finishes with the image before the image is encoded.
        QPainter painter(&image);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(40);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(30, 90, QStringLiteral("Transparent backdrop"));
    }
    TesseractEngine engine;
    const auto lines = engine.recognize(test::encode(image, "PNG"), {"en-US"});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Transparent backdrop");
}

TEST(TesseractEngine, ReadsHeicThroughLibvips) {
    // VIPS_INIT returns 0 on success. The HEIC input is made by libvips itself from a rendered
    // PNG, so the engine gets real HEIC bytes.
    ASSERT_EQ(VIPS_INIT("ocr_tests"), 0);
    const QByteArray png =
        test::encode(test::renderText({700, 160}, {{"High efficiency", 40}}), "PNG");
    QByteArray heic;
    try {
        const vips::VImage image = vips::VImage::new_from_buffer(png.constData(), png.size(), "");
        void* bytes = nullptr;
        size_t size = 0;
        // The saver is chosen from the ".heic" suffix. libvips hands back a GLib-allocated buffer,
        // which is copied into the QByteArray and then released with g_free.
        image.write_to_buffer(".heic", &bytes, &size);
        heic = QByteArray(static_cast<const char*>(bytes), qsizetype(size));
        g_free(bytes);
    } catch (const vips::VError& error) {
        // libvips throws VError when it has no HEIF saver; the test is then skipped, not failed.
        GTEST_SKIP() << "no HEIC encoder: " << error.what();
    }
    TesseractEngine engine;
    const auto lines = engine.recognize(heic, {"en-US"});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "High efficiency");
}

TEST(TesseractEngine, MissingLanguageDataIsAnError) {
    // With an empty temporary folder as the data path, no languages are reported and recognition
    // throws.
    QTemporaryDir empty;
    TesseractEngine engine(empty.path());
    EXPECT_TRUE(engine.supportedLanguages().isEmpty());
    const QByteArray png = test::encode(test::renderText({400, 120}, {{"Hello", 30}}), "PNG");
    EXPECT_THROW(engine.recognize(png, {"en-US"}), Error);

    // A data file that is present but unreadable.
    QFile broken(QDir(empty.path()).filePath("eng.traineddata"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a model");
    broken.close();
    EXPECT_EQ(engine.supportedLanguages(), QStringList{"en"});
    EXPECT_THROW(engine.recognize(png, {"en-US"}), Error);
}

} // namespace
} // namespace varnet

namespace varnet {
namespace {

// Reads a thread's name from /proc/self/task/<id>/comm. trimmed drops the kernel's trailing
// newline. A thread that has already exited gives an empty name.
QByteArray threadName(const QString& task) {
    QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
    return comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
}

// Threads that carry this thread's name: helpers started from it inherit that name, while the
// image decoder's own pool names its workers itself and is left out.
int threadCount() {
    // gettid is the calling thread's kernel id, which names its folder under /proc/self/task.
    const QByteArray own = threadName(QString::number(gettid()));
    int count = 0;
    // entryList skips "." and "..", so each remaining folder is one thread of this process.
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (threadName(task) == own)
            ++count;
    return count;
}

// The first call, on a one-pixel image, loads the models and starts the decoder's threads, so the
// later count leaves start-up out. Reading a three-line page must leave the number of same-named
// threads unchanged.
TEST(TesseractEngine, RecognisesOnTheCallingThreadAlone) {
    TesseractEngine engine;
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(Qt::white);
    // Models loaded and the decoder's own threads started.
    engine.recognize(test::encode(dot, "PNG"), {"en-US"});
    const int before = threadCount();
    const QByteArray page =
        test::encode(test::renderText({1200, 500}, {{"Parallel sections would start", 30},
                                                    {"helper threads for every line", 30},
                                                    {"and keep them waiting", 30}}),
                     "PNG");
    // Three rendered rows must come back as three lines.
    EXPECT_EQ(engine.recognize(page, {"en-US"}).size(), 3u);
    EXPECT_EQ(threadCount(), before);
}

} // namespace
} // namespace varnet
