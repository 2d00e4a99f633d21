#pragma once

#include "core/recognized_line.h"

#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

// The short line of text that names an image in the history, derived from its recognised lines.
namespace varnet::imageTitle {

// A title never has more user-perceived characters than this.
inline constexpr int kMaxLength = 200;
// A line counts only if it holds this many letters in a row.
inline constexpr int kLetterRun = 3;
// How much taller than the median line the headline must be.
inline constexpr double kHeadlineRatio = 1.3;

// The title of an image with these lines, or nothing when no line reads as words.
std::optional<QString> make(const std::vector<RecognizedLine>& lines);
// Top to bottom in bands of one hundredth of the image height, left to right within a band;
// lines in the same place keep their order.
std::vector<RecognizedLine> readingOrder(std::vector<RecognizedLine> lines);
// The line that stands out by its height, among lines already in reading order.
std::optional<std::size_t> headlineIndex(const std::vector<RecognizedLine>& lines);

} // namespace varnet::imageTitle
