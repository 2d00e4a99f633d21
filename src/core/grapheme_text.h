#pragma once

#include <QString>
#include <QTextBoundaryFinder>

// Text measured in user-perceived characters (extended grapheme clusters), so that a cut or a
// count never splits an emoji or a letter from its accents.
namespace varnet::graphemeText {

qsizetype length(const QString& text);
// The first count characters, or the whole text when it is shorter.
inline QString prefix(const QString& text, qsizetype count) {
    // A character is at least one code unit: short texts need no boundary search.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype taken = 0; taken < count; ++taken)
        if (finder.toNextBoundary() < 0)
            return text;
    return text.left(finder.position());
}
// Whether the text holds at least runLength consecutive characters that are letters (any
// script); any other character ends the run.
bool hasLetterRun(const QString& text, int runLength);
// The text without leading and trailing space separators and tabs; line breaks stay.
QString trimSpaces(const QString& text);

} // namespace varnet::graphemeText
