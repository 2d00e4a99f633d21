/*
 * Tests how engine output becomes the application's lines. Recognition languages are chosen from
 * the user's preferences and the engine's supported list, and those preferences come from locale
 * variables. Engine readings are filtered and converted, and whole runs go through a real
 * TesseractEngine in several formats, both directly and through a QFuture. The fixture renders one
 * three-row screenshot whose known sizes and margin let line positions be checked.
 */
#include "core/error.h"
#include "core/image_title.h"
#include "ocr/text_image.h"
#include "ocr/text_recognizer.h"
#include "ocr/user_languages.h"
#include "platform/linux/tesseract_engine.h"

#include <gtest/gtest.h>

namespace varnet {
namespace {

// A preference is kept, with its own region, when its language code is supported, and in the
// user's order. When none qualify, the result is "en-US". Example: supported fr-FR and en-US with
// preferences fr-CA, xx-YY, en-GB gives fr-CA and en-GB.
TEST(TextRecognizer, PreferredLanguagesKeepTheUsersSupportedLanguagesInOrder) {
    struct Case {
        QStringList supported;
        QStringList preferred;
        QStringList expected;
    };
    const Case cases[] = {
        {{"fr-FR", "en-US"}, {"fr-CA", "xx-YY", "en-GB"}, {"fr-CA", "en-GB"}},
        {{"fr-FR", "en-US"}, {"de-CH", "it"}, {"en-US"}},
        {{"en"}, {}, {"en-US"}},
        // Same language code twice: both, as the user named them.
        {{"en"}, {"en-GB", "de", "en-AU"}, {"en-GB", "en-AU"}},
        {{"zh-Hans", "en"}, {"zh-TW", "en"}, {"zh-TW", "en"}},
        // Entries without a language code add nothing and never qualify.
        {{"", "-x", "de"}, {"", "123", "de-AT"}, {"de-AT"}},
        {{}, {"en-GB"}, {"en-US"}},
    };
    for (const Case& each : cases)
        EXPECT_EQ(textRecognizer::preferredLanguages(each.supported, each.preferred), each.expected)
            << each.preferred.join(',').toStdString();
}

// A non-empty LANGUAGE list wins. Otherwise the first non-empty of LC_ALL, LC_MESSAGES and LANG
// decides: its encoding and modifier suffixes are dropped and the underscore becomes a hyphen. "C"
// or "POSIX" there gives an empty list, even when later variables are set.
TEST(TextRecognizer, UserLanguagesFollowLanguageThenLcAllThenLcMessagesThenLang) {
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        QStringList expected;
    };
    const Case cases[] = {
        {"fr_CA:en_GB", "de_DE.UTF-8", "it_IT", "es_ES", {"fr-CA", "en-GB"}},
        {"", "de_CH.UTF-8@euro", "it_IT", "es_ES", {"de-CH"}},
        {"", "", "it_IT.UTF-8", "es_ES", {"it-IT"}},
        {"", "", "", "pt_BR.UTF-8", {"pt-BR"}},
        {"", "C", "it_IT", "es_ES", {}},
        {"", "", "", "POSIX", {}},
        {"", "", "", "", {}},
    };
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    // All four variables are saved before the cases and put back afterwards, so the cases don't
    // carry into later tests in the process.
    QByteArray saved[4];
    for (int index = 0; index < 4; ++index)
        saved[index] = qgetenv(names[index]);
    for (const Case& each : cases) {
        const char* values[] = {each.language, each.lcAll, each.lcMessages, each.lang};
        for (int index = 0; index < 4; ++index)
            qputenv(names[index], values[index]);
        EXPECT_EQ(userLanguages::fromEnvironment(), each.expected) << each.lang;
    }
    for (int index = 0; index < 4; ++index)
        qputenv(names[index], saved[index]);
}

// A confidence of 0.5 is kept and 0.49 dropped, so the threshold is inclusive. Text is kept as it
// is, spaces included. Each expected line takes the rect's height, y and x. Example: QRectF(0.25,
// 0.75, 0.5, 0.125) gives 0.125, 0.75, 0.25.
TEST(TextRecognizer, KeepsReadingsFromHalfConfidenceUpAndMeasuresFromTheTop) {
    const std::vector<TextRecognitionEngine::Line> readings = {
        {"sure", 0.5, QRectF(0.1, 0.2, 0.5, 0.05)},
        {"unsure", 0.49, QRectF(0.1, 0.4, 0.5, 0.05)},
        {" spaced ", 0.97, QRectF(0.25, 0.75, 0.5, 0.125)},
    };
    const std::vector<RecognizedLine> expected = {
        {"sure", 0.05, 0.2, 0.1},
        {" spaced ", 0.125, 0.75, 0.25},
    };
    EXPECT_EQ(textRecognizer::linesFrom(readings), expected);
}

class RecognitionTest : public testing::Test {
protected:
    // Rows of three sizes: a heading, a sentence, a smaller footnote.
    static QImage screenshot() {
        return test::renderText({900, 360}, {{"Quarterly Summary", 44},
                                             {"Revenue grew across every region", 22},
                                             {"Figures are unaudited estimates", 18}});
    }

    // Joins the texts with newlines so a wrong line count shows what was actually read.
    static QString joined(const std::vector<RecognizedLine>& lines) {
        QStringList texts;
        for (const RecognizedLine& line : lines)
            texts.append(line.text);
        return texts.join(u'\n');
    }

    // Each TEST_F gets a fresh fixture, so each test has its own engine.
    TesseractEngine engine;
};

TEST_F(RecognitionTest, ReadsLinesWithPositionsAndTitleInEveryStoredFormat) {
    // The same screenshot goes through four writers, lossy JPEG and WEBP included. The heading
    // must match exactly; the smaller rows only need their key words.
    for (const char* format : {"PNG", "JPEG", "TIFF", "WEBP"}) {
        SCOPED_TRACE(format);
        const auto lines =
            textRecognizer::recognizeLinesSync(engine, test::encode(screenshot(), format));
        ASSERT_EQ(lines.size(), 3u) << joined(lines).toStdString();
        EXPECT_EQ(lines[0].text, "Quarterly Summary");
        EXPECT_TRUE(lines[1].text.contains("Revenue grew")) << lines[1].text.toStdString();
        EXPECT_TRUE(lines[2].text.contains("unaudited")) << lines[2].text.toStdString();
        // Drawn top to bottom from a 40 px margin: tops grow, lefts sit near 40/900.
        EXPECT_LT(lines[0].top, lines[1].top);
        EXPECT_LT(lines[1].top, lines[2].top);
        for (const RecognizedLine& line : lines) {
            // Left edges are fractions of the width: a 40 px margin over 900 px is about 0.044,
            // allowed within 0.02.
            EXPECT_NEAR(line.left, 40.0 / 900, 0.02);
            EXPECT_GT(line.height, 0);
            EXPECT_LE(line.top + line.height, 1.0);
        }
        // The heading is drawn at 44 px against 22, so its line must be clearly taller; 1.3 leaves
        // room for glyph extents.
        EXPECT_GT(lines[0].height, 1.3 * lines[1].height);
        const auto title = imageTitle::make(lines);
        ASSERT_TRUE(title);
        // The title must begin with the first two lines joined by an em dash.
        EXPECT_TRUE(title->startsWith(QString::fromUtf8("Quarterly Summary — Revenue grew")))
            << title->toStdString();
    }
}

TEST_F(RecognitionTest, DeliversLinesAndTheEnginesOwnErrorThroughTheFuture) {
    // recognizeLines takes the engine by shared_ptr, and both requests share one engine. result()
    // blocks, and for the bad input it rethrows the engine's Error.
    auto shared = std::make_shared<TesseractEngine>();
    QFuture<std::vector<RecognizedLine>> good =
        textRecognizer::recognizeLines(shared, test::encode(screenshot(), "PNG"));
    QFuture<std::vector<RecognizedLine>> bad =
        textRecognizer::recognizeLines(shared, QByteArray("not an image"));
    EXPECT_EQ(good.result().size(), 3u);
    EXPECT_THROW(bad.result(), Error);
}

} // namespace
} // namespace varnet
