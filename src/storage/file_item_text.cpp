/*
 * Derives a file item's preview, full text and file count from its uri-list, falling back to the
 * owner's text when the list names no file; both texts are cut to limits counted in grapheme
 * clusters.
 */
#include "storage/file_item_text.h"

#include "core/grapheme_text.h"
#include "core/uri_list.h"

#include <QStringList>

namespace varnet {

FileItemText FileItemText::of(const QByteArray& uriList, const std::optional<QString>& ownerText,
                              qsizetype previewLength, qsizetype fullTextLength) {
    const QStringList names = uriList::fileNames(uriList);
    FileItemText result;
    result.fileCount = names.size();
    if (names.isEmpty()) {
        if (ownerText) {
            result.preview = graphemeText::prefix(*ownerText, previewLength);
            result.fullText = graphemeText::prefix(*ownerText, fullTextLength);
        }
        return result;
    }
    result.preview = graphemeText::prefix(uriList::summary(names), previewLength);
    // The owner's text (often the full paths) stays searchable after the names.
    QString full = names.join(u'\n');
    // An empty owner text adds no trailing line break; names "a.txt" and "b.txt" with owner text
    // "x" give "a.txt\nb.txt\nx".
    if (ownerText && !ownerText->isEmpty())
        full += u'\n' + *ownerText;
    result.fullText = graphemeText::prefix(full, fullTextLength);
    return result;
}

} // namespace varnet
