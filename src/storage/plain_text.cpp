/*
 * Decodes the bytes as UTF-8, trims both ends and cuts the result to the preview and full-text
 * lengths; bytes that do not decode give neither.
 */
#include "storage/plain_text.h"

#include "core/grapheme_text.h"

namespace varnet::plainText {

Texts of(const QByteArray& bytes) {
    const auto decoded = graphemeText::decodeUtf8(bytes);
    if (!decoded)
        return {};
    const QString full = graphemeText::trimmed(*decoded);
    return {graphemeText::prefix(full, kPreviewLength),
            graphemeText::prefix(full, kFullTextLength)};
}

} // namespace varnet::plainText
