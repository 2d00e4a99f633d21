#pragma once

#include <QString>

// Cutting user-visible text without splitting a character a reader would see as one.
namespace varnet::textCut {

// The first `count` grapheme clusters of the text.
QString prefix(const QString& text, qsizetype count);

} // namespace varnet::textCut
