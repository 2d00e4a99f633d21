#pragma once

#include <QString>
#include <optional>

// Text measured in user-perceived characters (extended grapheme clusters), so that a cut or a
// count never splits an emoji or a letter from its accents.
namespace varnet::graphemeText {

qsizetype length(const QString& text);
// The first count characters, or the whole text when it is shorter.
QString prefix(const QString& text, qsizetype count);

// How much of a text to keep: characters, code points and bytes in UTF-8.
struct Bounds {
    qsizetype characters;
    qsizetype codePoints;
    qsizetype utf8Bytes;
};
// The longest start of the text that stays within all three bounds, cut between characters; the
// whole text when it fits. A first character that alone is over a bound (thousands of marks on
// one letter) is cut between code points, so that some of the text is always kept.
QString boundedPrefix(const QString& text, const Bounds& bounds);
// Whether the text holds at least runLength consecutive characters that are letters (any
// script); any other character ends the run.
bool hasLetterRun(const QString& text, int runLength);
// The text without leading and trailing space separators and tabs; line breaks stay.
QString trimSpaces(const QString& text);
// Leading and trailing white space and line breaks removed.
QString trimmed(const QString& text);
// The text when the bytes are valid UTF-8, else nothing.
std::optional<QString> decodeUtf8(const QByteArray& bytes);

} // namespace varnet::graphemeText
