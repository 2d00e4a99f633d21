/*
 * Tests graphemeText::boundedPrefix, which keeps the longest start of a text that stays within
 * three bounds: characters, code points and UTF-8 bytes, in the order the Bounds cases use them.
 * The helpers build texts from letters carrying combining marks or from a repeated piece.
 * codePoints counts code points by converting the text to UCS-4.
 */
#include "core/grapheme_text.h"

#include <QList>
#include <gtest/gtest.h>

namespace varnet {
namespace {

// Letters each carrying marks combining marks (one character of 1 + marks code points).
QString markedLetters(int letters, int marks) {
    QString text;
    for (int i = 0; i < letters; ++i) {
        text += QChar(u'a' + i % 26);
        for (int m = 0; m < marks; ++m)
            text += QChar(char16_t(0x0300 + m % 0x30));
    }
    return text;
}

QString repeated(const QString& piece, int times) {
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

qsizetype codePoints(const QString& text) {
    // UCS-4 holds one unit per code point, so a surrogate pair counts once.
    return text.toUcs4().size();
}

TEST(GraphemeTextTest, BoundedPrefixKeepsTheLongestStartWithinEveryBound) {
    const QString thumbs = QStringLiteral("\U0001F44D\U0001F3FD"); // 2 code points, 8 bytes
    const QString joined = QStringLiteral("\U0001F600\u200D");     // 7 bytes, no break after
    struct Case {
        const char* name;
        graphemeText::Bounds bounds;
        QString text;
        QString expected;
    };
    // Traced cases: five letters with nine marks are 10 code points each, so the code-point bound
    // of 40 keeps four letters. Nine thumbs keep seven, which is 56 bytes, while eight would be 64
    // > 60. One letter with 100 marks keeps the letter plus 39 marks, 40 code points. The joined
    // run keeps four pieces, 28 bytes, because the next emoji would bring it to 32 > 30.
    const std::vector<Case> cases = {
        {"within all bounds", {10, 40, 60}, QStringLiteral("short"), QStringLiteral("short")},
        {"exactly at the character bound", {10, 40, 60}, repeated("x", 10), repeated("x", 10)},
        {"cut by characters", {10, 40, 60}, repeated("x", 11), repeated("x", 10)},
        {"cut by code points between characters",
         {10, 40, 1000},
         markedLetters(5, 9),
         markedLetters(4, 9)},
        {"cut by bytes between characters", {10, 40, 60}, repeated(thumbs, 9), repeated(thumbs, 7)},
        {"a first character over the bounds is cut between code points",
         {10, 40, 1000},
         markedLetters(1, 100),
         markedLetters(1, 39)},
        {"a surrogate pair is never split", {10, 40, 30}, repeated(joined, 9), repeated(joined, 4)},
        {"empty", {10, 40, 60}, QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString kept = graphemeText::boundedPrefix(c.text, c.bounds);
        EXPECT_EQ(kept, c.expected);
        EXPECT_TRUE(c.text.startsWith(kept));
        EXPECT_LE(codePoints(kept), c.bounds.codePoints);
        EXPECT_LE(kept.toUtf8().size(), c.bounds.utf8Bytes);
    }
}

TEST(GraphemeTextTest, BoundedPrefixOfMillionsOfMarksStaysWithinTheBounds) {
    // 100,000 letters with 60 marks each: over six million code points.
    const QString text = markedLetters(100000, 60);
    const graphemeText::Bounds bounds{100000, 100000, 300000};
    const QString kept = graphemeText::boundedPrefix(text, bounds);
    // Each letter is 61 code points, so 1639 whole letters (99,979 code points) fit under 100,000.
    // At 121 bytes each, that is 198,319 bytes, within 300,000.
    EXPECT_EQ(codePoints(kept), 100000 / 61 * 61);
    EXPECT_LE(kept.toUtf8().size(), bounds.utf8Bytes);
    EXPECT_TRUE(text.startsWith(kept));
}

} // namespace
} // namespace varnet
