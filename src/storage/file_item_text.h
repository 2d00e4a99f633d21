#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace varnet {

// What a file item is listed and found by: its files' names, made from its stored list.
struct FileItemText {
    // "Report.pdf and 2 more"; the owner's text when the list names no file, else absent.
    std::optional<QString> preview;
    // Every name, one a line, then the owner's text: the item's full-text row.
    std::optional<QString> fullText;
    int64_t fileCount = 0;

    // From the list (text/uri-list) and the owner's text form, already trimmed, if it offered
    // one; texts are cut to the preview's and the full-text row's limits.
    static FileItemText of(const QByteArray& uriList, const std::optional<QString>& ownerText,
                           qsizetype previewLength, qsizetype fullTextLength);
};

} // namespace varnet
