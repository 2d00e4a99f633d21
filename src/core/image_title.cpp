/*
 * Builds an image's title from recognised lines: make drops lines without a letter run, sorts the
 * rest with readingOrder, trims them, and asks headlineIndex for a tall line to lead. The headline
 * comes first, then the other lines, and the result is cut to kMaxLength characters.
 */
#include "core/image_title.h"

#include "core/grapheme_text.h"

#include <QStringList>
#include <algorithm>

namespace varnet::imageTitle {

namespace {

const QString kHeadlineSeparator = QStringLiteral(" \u2014 ");
const QString kLineSeparator = QStringLiteral(" \u00B7 ");

// Truncation bands the tops by hundredths: 0.123 and 0.129 share row 12 and are then ordered by
// left.
int row(const RecognizedLine& line) {
    return static_cast<int>(line.top * 100);
}

} // namespace

std::optional<QString> make(const std::vector<RecognizedLine>& lines) {
    std::vector<RecognizedLine> kept;
    for (const RecognizedLine& line : lines)
        if (graphemeText::hasLetterRun(line.text, kLetterRun))
            kept.push_back(line);
    kept = readingOrder(std::move(kept));
    if (kept.empty())
        return std::nullopt;
    for (RecognizedLine& line : kept)
        line.text = graphemeText::trimSpaces(line.text);

    const std::optional<std::size_t> headline = headlineIndex(kept);
    QStringList others;
    // When headline is empty, index != headline is always true, so every line joins the others.
    for (std::size_t index = 0; index < kept.size(); ++index)
        if (index != headline)
            others.append(kept[index].text);

    QString title;
    if (headline) {
        title = kept[*headline].text;
        if (!others.isEmpty())
            title += kHeadlineSeparator + others.join(kLineSeparator);
    } else {
        title = others.join(kLineSeparator);
    }
    return graphemeText::prefix(title, kMaxLength);
}

std::vector<RecognizedLine> readingOrder(std::vector<RecognizedLine> lines) {
    std::stable_sort(lines.begin(), lines.end(),
                     [](const RecognizedLine& a, const RecognizedLine& b) {
                         const int rowA = row(a);
                         const int rowB = row(b);
                         if (rowA != rowB)
                             return rowA < rowB;
                         return a.left < b.left;
                     });
    return lines;
}

std::optional<std::size_t> headlineIndex(const std::vector<RecognizedLine>& lines) {
    // A single line has no others to stand out from.
    if (lines.size() < 2)
        return std::nullopt;
    std::size_t tallest = 0;
    std::vector<double> heights;
    heights.reserve(lines.size());
    for (std::size_t index = 0; index < lines.size(); ++index) {
        heights.push_back(lines[index].height);
        // The strict comparison keeps the first of equally tall lines.
        if (lines[index].height > lines[tallest].height)
            tallest = index;
    }
    std::sort(heights.begin(), heights.end());
    // Takes the upper middle for an even count: heights 10, 12, 20, 30 give median 20, so the
    // tallest needs 26.
    const double median = heights[heights.size() / 2];
    if (median > 0 && lines[tallest].height >= kHeadlineRatio * median)
        return tallest;
    return std::nullopt;
}

} // namespace varnet::imageTitle
