/*
 * Builds the display strings for history items: row titles and details for the list, card titles
 * and meta for the grid, and a symbol name per kind. Titles fall back from the preview to a
 * kind-specific default, and details join their pieces with a middle dot.
 */
#include "core/item_texts.h"

#include "core/byte_count.h"
#include "core/grid_card.h"
#include "core/relative_age.h"

#include <QCoreApplication>
#include <climits>

namespace varnet::itemTexts {

namespace {

const QString kSeparator = QStringLiteral(" \u00B7 ");

// The preview on one line; empty when there is none.
QString oneLine(const HistoryItem& item) {
    QString text = item.previewText.value_or(QString());
    // Each line feed becomes one space, so "a\nb" shows as "a b".
    text.replace(u'\n', u' ');
    return text;
}

} // namespace

std::optional<QString> pixelSize(const HistoryItem& item) {
    if (!item.pixelWidth || !item.pixelHeight)
        return std::nullopt;
    // For example, 1920 and 1080 give "1920×1080"; both sides must be present.
    return QString::number(*item.pixelWidth) + u'\u00D7' + QString::number(*item.pixelHeight);
}

QString rowTitle(const HistoryItem& item) {
    if (item.kind == ItemKind::image) {
        if (item.previewText && !item.previewText->isEmpty())
            return *item.previewText;
        if (const std::optional<QString> size = pixelSize(item))
            return QStringLiteral("Image") + kSeparator + *size;
        return QStringLiteral("Image");
    }
    const QString text = oneLine(item);
    // A text item without a preview falls back to its type identifier, such as
    // public.utf8-plain-text.
    return text.isEmpty() ? item.primaryType : text;
}

QString fileCount(int64_t count) {
    // One takes a fixed singular; any other count is clamped to INT_MAX for the %n plural form,
    // since translate takes an int.
    return count == 1 ? QCoreApplication::translate("varnet::itemTexts", "1 file")
                      : QCoreApplication::translate("varnet::itemTexts", "%n files", nullptr,
                                                    int(std::min<int64_t>(count, INT_MAX)));
}

QString rowDetail(const HistoryItem& item, const QDateTime& now) {
    // A file list's byte count says nothing to the user; how many files it names does.
    const bool counted = item.kind == ItemKind::file && item.fileCount.value_or(0) > 0;
    QString detail = (counted ? fileCount(*item.fileCount) : byteCount::format(item.totalBytes)) +
                     kSeparator + relativeAge::fullWords(item.createdAt, now);
    // An image's pixel size leads, as in "1920×1080 · 2.1 MB · " followed by the age.
    if (item.kind == ItemKind::image)
        if (const std::optional<QString> size = pixelSize(item))
            detail = *size + kSeparator + detail;
    return detail;
}

QString kindSymbol(ItemKind kind) {
    switch (kind) {
    case ItemKind::text:
        return QStringLiteral("text");
    case ItemKind::image:
        return QStringLiteral("photo");
    case ItemKind::file:
        return QStringLiteral("document");
    case ItemKind::other:
        break;
    }
    // Any kind not handled above, including other, gets the placeholder symbol.
    return QStringLiteral("dashed-square");
}

QString cardTitle(const HistoryItem& item) {
    switch (item.kind) {
    case ItemKind::image:
        return item.previewText && !item.previewText->isEmpty() ? *item.previewText
                                                                : QStringLiteral("Image");
    case ItemKind::file:
        return GridCard::fileName(item);
    case ItemKind::text:
    case ItemKind::other:
        break;
    }
    const QString text = oneLine(item);
    return text.isEmpty() ? QStringLiteral("Text") : text;
}

QString cardMeta(const HistoryItem& item, const std::optional<QString>& appName,
                 const QDateTime& now) {
    const QString age = GridCard::shortAge(item.createdAt, now);
    // Without an app name, the age stands alone.
    return appName ? *appName + kSeparator + age : age;
}

} // namespace varnet::itemTexts
