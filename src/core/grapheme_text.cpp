#include "core/grapheme_text.h"

#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace varnet::graphemeText {

namespace {

// Calls visit(start, end) for each cluster until it returns false.
template <typename Visit> void forEachCluster(const QString& text, Visit&& visit) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = finder.toNextBoundary();
        if (end <= start)
            end = text.size();
        if (!visit(start, end))
            return;
        start = end;
    }
}

// A cluster is a letter when its base character is one; marks that follow keep it a letter.
bool isLetterCluster(const QString& text, qsizetype start) {
    char32_t base = text.at(start).unicode();
    if (QChar::isHighSurrogate(base) && start + 1 < text.size() &&
        text.at(start + 1).isLowSurrogate())
        base = QChar::surrogateToUcs4(text.at(start), text.at(start + 1));
    return QChar::isLetter(base);
}

bool isTrimmedSpace(QChar character) {
    return character == u'\t' || character.category() == QChar::Separator_Space;
}

} // namespace

qsizetype length(const QString& text) {
    qsizetype count = 0;
    forEachCluster(text, [&](qsizetype, qsizetype) {
        ++count;
        return true;
    });
    return count;
}

bool hasLetterRun(const QString& text, int runLength) {
    int run = 0;
    bool found = runLength <= 0;
    forEachCluster(text, [&](qsizetype start, qsizetype) {
        run = isLetterCluster(text, start) ? run + 1 : 0;
        found = run >= runLength;
        return !found;
    });
    return found;
}

QString trimSpaces(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmedSpace(text.at(start)))
        ++start;
    while (end > start && isTrimmedSpace(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString prefix(const QString& text, qsizetype count) {
    // A character is at least one code unit: short texts need no boundary search.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype taken = 0; taken < count; ++taken)
        if (finder.toNextBoundary() < 0)
            return text;
    return text.left(finder.position());
}

QString boundedPrefix(const QString& text, const Bounds& bounds) {
    // A code unit is at most one code point and three bytes: short texts need no search.
    if (text.size() <= std::min(bounds.characters, bounds.codePoints) &&
        text.size() * 3 <= bounds.utf8Bytes)
        return text;
    qsizetype characters = 0;
    qsizetype codePoints = 0;
    qsizetype bytes = 0;
    qsizetype kept = 0; // code units of the whole characters that fit
    // The position up to which code points fit, for a first character over the bounds.
    qsizetype codePointEnd = 0;
    bool fits = true;
    forEachCluster(text, [&](qsizetype start, qsizetype end) {
        if (characters + 1 > bounds.characters)
            return fits = false;
        for (qsizetype i = start; i < end; ++i) {
            const char16_t unit = text.at(i).unicode();
            qsizetype width = 3;
            if (unit < 0x80)
                width = 1;
            else if (unit < 0x800)
                width = 2;
            else if (QChar::isHighSurrogate(unit) && i + 1 < end &&
                     QChar::isLowSurrogate(text.at(i + 1).unicode()))
                width = 4;
            if (codePoints + 1 > bounds.codePoints || bytes + width > bounds.utf8Bytes)
                return fits = false;
            ++codePoints;
            bytes += width;
            if (width == 4)
                ++i;
            if (characters == 0)
                codePointEnd = i + 1;
        }
        ++characters;
        kept = end;
        return true;
    });
    if (fits)
        return text;
    return text.left(kept > 0 ? kept : codePointEnd);
}

QString trimmed(const QString& text) {
    return text.trimmed();
}

std::optional<QString> decodeUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace varnet::graphemeText
