/*
 * Renders HistoryItem values for the command line: a fixed-column line for a terminal, or one
 * compact JSON object per line. withVisibleControls serves both the preview here and the get verb.
 * preview builds on it to make a single cut-short line from the item's text, falling back to the
 * image size or the stored type.
 */
#include "cli/item_format.h"

#include "core/byte_count.h"
#include "core/grapheme_text.h"
#include "core/item_kind.h"
#include "core/relative_age.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace varnet::itemFormat {

namespace {
// The most the preview keeps before an ellipsis is added.
constexpr qsizetype kPreviewLength = 72;
}

QString withVisibleControls(QString text) {
    // Copied text may carry terminal escape sequences; shown raw they would drive the terminal
    // that shows them.
    for (QChar& c : text) {
        // Category Other_Control covers the C0 and C1 controls, and tab, LF and CR are kept.
        // Control characters never sit in surrogate pairs, so replacing UTF-16 units one by one
        // keeps the string well formed.
        if (c.category() == QChar::Other_Control && c != u'\t' && c != u'\n' && c != u'\r')
            c = QChar::ReplacementCharacter;
    }
    return text;
}

QString preview(const HistoryItem& item) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // Text that is only white space falls through to the image size or the type, as if there were
    // no text.
    if (item.previewText && !item.previewText->trimmed().isEmpty()) {
        // Tabs and line breaks are white space here, already one space each.
        const QString line =
            withVisibleControls(item.previewText->simplified().replace(space, QStringLiteral(" ")));
        const QString cut = graphemeText::prefix(line, kPreviewLength);
        // The ellipsis appears only when something was cut: a 100-character line keeps its first
        // 72 and gains "…", while a 40-character line is shown whole.
        return cut.size() < line.size() ? cut + QStringLiteral("…") : cut;
    }
    // Images lacking either dimension, and every other kind, show their primary type, for example
    // public.png.
    if (item.kind == ItemKind::image && item.pixelWidth && item.pixelHeight)
        return QStringLiteral("Image %1×%2").arg(*item.pixelWidth).arg(*item.pixelHeight);
    return item.primaryType;
}

QByteArray terminalLine(const HistoryItem& item, const QDateTime& now) {
    const QString size =
        QLocale::c().formattedDataSize(item.totalBytes, 1, QLocale::DataSizeSIFormat);
    // Widths: the id is right-aligned in 6, the kind left-aligned in 5 (a negative width pads on
    // the right), the age fills 14 and the size 9. An item without an id shows 0.
    const QString line = QStringLiteral("%1 %2 %3 %4 %5  %6\n")
                             .arg(item.id.value_or(0), 6)
                             .arg(item.pinnedAt ? QLatin1Char('*') : QLatin1Char(' '))
                             .arg(itemKind::rawValue(item.kind), -5)
                             .arg(relativeAge::fullWords(item.createdAt, now), 14)
                             .arg(byteCount::format(item.totalBytes), 9)
                             .arg(preview(item));
    return line.toUtf8();
}

QByteArray jsonLine(const HistoryItem& item) {
    const auto optionalText = [](const std::optional<QString>& text) {
        return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
    };
    const auto optionalNumber = [](const std::optional<int64_t>& number) {
        return number ? QJsonValue(qint64(*number)) : QJsonValue(QJsonValue::Null);
    };
    QJsonObject object{
        {QStringLiteral("id"), qint64(item.id.value_or(0))},
        {QStringLiteral("kind"), itemKind::rawValue(item.kind)},
        {QStringLiteral("createdAt"), item.createdAt.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("pinned"), item.pinnedAt.has_value()},
        {QStringLiteral("pinnedAt"),
         item.pinnedAt ? QJsonValue(item.pinnedAt->toUTC().toString(Qt::ISODateWithMs))
                       : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("bytes"), qint64(item.totalBytes)},
        {QStringLiteral("type"), item.primaryType},
        {QStringLiteral("source"), optionalText(item.sourceBundleID)},
        {QStringLiteral("preview"), optionalText(item.previewText)},
        {QStringLiteral("width"), optionalNumber(item.pixelWidth)},
        {QStringLiteral("height"), optionalNumber(item.pixelHeight)},
    };
    // Compact mode keeps the object on one line, so each item is exactly one line of output.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace varnet::itemFormat
