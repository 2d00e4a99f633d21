#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The texts an item keeps of its plain-text representation: the list's preview and the
// full-text row's text. Both are absent when the bytes are not UTF-8.
namespace varnet::plainText {

// User-perceived characters.
constexpr qsizetype kPreviewLength = 200;
constexpr qsizetype kFullTextLength = 500'000;

struct Texts {
    std::optional<QString> preview;
    std::optional<QString> full;
};

// Trimmed of white space and line breaks at both ends, then cut to the two lengths.
Texts of(const QByteArray& bytes);

} // namespace varnet::plainText
