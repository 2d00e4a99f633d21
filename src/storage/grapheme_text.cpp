/*
 * Measures text limits in grapheme clusters with QTextBoundaryFinder, and decodes UTF-8 strictly,
 * giving no text for invalid bytes.
 */
#include "storage/grapheme_text.h"

#include <QStringDecoder>
#include <QTextBoundaryFinder>

namespace varnet::graphemeText {

QString prefix(const QString& text, qsizetype count) {
    // A cluster is at least one code unit: short texts need no boundary search.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype clusters = 0;
    while (clusters < count) {
        // Running out of boundaries before count clusters means the whole text fits.
        if (finder.toNextBoundary() < 0)
            return text;
        ++clusters;
    }
    // position is the end of the count-th cluster; for count 1 on "e" plus a combining accent,
    // both code units are kept.
    return text.left(finder.position());
}

QString trimmed(const QString& text) {
    return text.trimmed();
}

std::optional<QString> decodeUtf8(const QByteArray& bytes) {
    // Stateless: an incomplete final character is not held for a later call but decoded as
    // invalid.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace varnet::graphemeText
