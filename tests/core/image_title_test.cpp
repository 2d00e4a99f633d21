#include "core/grapheme_text.h"
#include "core/image_title.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace varnet {
namespace {

RecognizedLine line(const QString& text, double height = 0.02, double top = 0.1, double left = 0) {
    return RecognizedLine{text, height, top, left};
}

QStringList texts(const std::vector<RecognizedLine>& lines) {
    QStringList result;
    for (const RecognizedLine& each : lines)
        result.append(each.text);
    return result;
}

TEST(ImageTitle, KeepsOnlyLinesWithThreeLettersInARow) {
    struct Case {
        QString text;
        bool kept;
    };
    const Case cases[] = {
        {"Hello", true},
        {"abc1", true},
        {"a1b2c3", false},
        {"OK", false},
        {"12:45", false},
        {QString::fromUtf8("€ 3,50"), false},
        {"ab cd", false},
        {QString::fromUtf8("日本語"), true},
        {QString::fromUtf8("Ωμέ"), true},
        // An accent written as a combining mark stays part of its letter.
        {QString::fromUtf8("e\u0301te"), true},
        // Letters outside the basic plane are letters too.
        {QString::fromUtf8("\U0001D400\U0001D401\U0001D402"), true},
        {QString::fromUtf8("😀😀😀"), false},
    };
    for (const Case& each : cases) {
        const auto title = imageTitle::make({line(each.text)});
        EXPECT_EQ(title.has_value(), each.kept) << each.text.toStdString();
        if (each.kept && title)
            EXPECT_EQ(*title, each.text);
    }
}

TEST(ImageTitle, ReadingOrderUsesHundredthRowsThenLeft) {
    const std::vector<RecognizedLine> engineOrder = {
        line("right", 0.02, 0.101, 0.6),    line("below", 0.02, 0.5, 0.0),
        line("left", 0.02, 0.109, 0.1),     line("above", 0.02, 0.099, 0.9),
        line("first twin", 0.02, 0.3, 0.2), line("second twin", 0.02, 0.305, 0.2),
    };
    EXPECT_EQ(texts(imageTitle::readingOrder(engineOrder)),
              QStringList({"above", "left", "right", "first twin", "second twin", "below"}));
}

TEST(ImageTitle, HeadlineNeedsOneAndAThirdTimesTheMedian) {
    const double median = 0.02;
    struct Case {
        std::vector<double> heights;
        std::optional<std::size_t> headline;
    };
    const Case cases[] = {
        {{0.05}, std::nullopt},
        // With two lines the median is the taller one.
        {{0.05, 0.02}, std::nullopt},
        {{0.05, 0.02, 0.02}, 0},
        {{0.02, 0.02, 0.05}, 2},
        {{median, imageTitle::kHeadlineRatio * median, median}, 1},
        {{0.02, 0.025, 0.02}, std::nullopt},
        // Two equally tall lines: the earlier one.
        {{0.02, 0.06, 0.01, 0.06, 0.02}, 1},
        // Upper middle of an even count: 0.03, and 0.038 < 1.3 × 0.03 (the lower middle would
        // pass).
        {{0.01, 0.038, 0.03, 0.02}, std::nullopt},
        {{0, 0, 0.02}, std::nullopt},
    };
    for (const Case& each : cases) {
        std::vector<RecognizedLine> lines;
        for (double height : each.heights)
            lines.push_back(line("words", height));
        EXPECT_EQ(imageTitle::headlineIndex(lines), each.headline)
            << testing::PrintToString(each.heights);
    }
}

TEST(ImageTitle, ComposesHeadlineAndOtherLines) {
    struct Case {
        const char* name;
        std::vector<RecognizedLine> lines;
        std::optional<QString> title;
    };
    const QString dash = QString::fromUtf8(" — ");
    const QString dot = QString::fromUtf8(" · ");
    const Case cases[] = {
        {"no lines", {}, std::nullopt},
        {"nothing readable", {line("12:45"), line("OK", 0.02, 0.2)}, std::nullopt},
        {"two lines never have a headline",
         {line("Second", 0.05, 0.5), line("First", 0.02, 0.1)},
         "First" + dot + "Second"},
        {"headline first, the rest in reading order",
         {line("Invoice", 0.05, 0.1), line("Total due", 0.02, 0.6), line("Acme Ltd", 0.02, 0.3)},
         "Invoice" + dash + "Acme Ltd" + dot + "Total due"},
        {"headline alone when the others do not read as words",
         {line("Receipt", 0.05, 0.1), line("12.50", 0.02, 0.3), line("OK", 0.02, 0.5)},
         "Receipt"},
        {"spaces and tabs trimmed, line breaks kept",
         {line(QString::fromUtf8("  Total due  ")), line("\tline\nbreak\u00A0", 0.02, 0.3)},
         "Total due" + dot + "line\nbreak"},
    };
    for (const Case& each : cases)
        EXPECT_EQ(imageTitle::make(each.lines), each.title) << each.name;
}

TEST(ImageTitle, LongTitleIsCutAtTwoHundredCharactersWithoutSplittingOne) {
    // 199 letters, then an emoji of two code units and an accented letter of two code points.
    const QString emoji = QString::fromUtf8("👍🏽");
    const QString text =
        QString(199, u'a') + emoji + QString::fromUtf8("e\u0301") + QString(48, u'b');
    const auto title = imageTitle::make({line(text)});
    ASSERT_TRUE(title);
    EXPECT_EQ(*title, QString(199, u'a') + emoji);
    EXPECT_EQ(graphemeText::length(*title), imageTitle::kMaxLength);

    const QString shortText = QString(150, u'c');
    EXPECT_EQ(imageTitle::make({line(shortText)}), shortText);
}

} // namespace
} // namespace varnet
