#pragma once

#include <QString>
#include <QStringList>

// Text measured in user-perceived characters (extended grapheme clusters), so that a cut or a
// count never splits an emoji or a letter from its accents.
namespace varnet::graphemeText {

QStringList clusters(const QString& text);
qsizetype length(const QString& text);
// The first count characters, or the whole text when it is shorter.
QString prefix(const QString& text, qsizetype count);
// Whether the text holds at least runLength consecutive characters that are letters (any
// script); any other character ends the run.
bool hasLetterRun(const QString& text, int runLength);
// The text without leading and trailing space separators and tabs; line breaks stay.
QString trimSpaces(const QString& text);

} // namespace varnet::graphemeText
