#pragma once

#include <QString>
#include <optional>

// Text limits counted in user-perceived characters (grapheme clusters).
namespace varnet::graphemeText {

// The first count grapheme clusters of the text (all of it when shorter).
QString prefix(const QString& text, qsizetype count);
// Leading and trailing white space and line breaks removed.
QString trimmed(const QString& text);
// The text when the bytes are valid UTF-8, else nothing.
std::optional<QString> decodeUtf8(const QByteArray& bytes);

} // namespace varnet::graphemeText
