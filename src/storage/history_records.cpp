/*
 * Converts rows of the item and asset tables into HistoryItem and HistoryAsset records, and writes
 * such records back as new rows. Decoding finds each column by name, so the query's column order
 * does not matter. Any value that cannot be read throws Error instead of producing a partial
 * record: a text where a whole number belongs, an unknown kind or recognition state, or an
 * unreadable date. Dates first try a hand-written parser for the stored form and fall back to
 * storedDate::decode. Both insert functions write every column but id, then copy the new row id
 * back into the record.
 */
#include "storage/history_records.h"

#include "core/error.h"
#include "core/stored_date.h"
#include "storage/database_connection.h"

namespace varnet::historyRecords {

namespace {

// The stored form "yyyy-MM-dd HH:mm:ss.SSS" read digit by digit: lists decode thousands of dates
// and the general parser costs several microseconds each.
std::optional<QDateTime> fastDate(const QString& text) {
    // The stored form is exactly 23 UTF-16 units. Any other length goes straight to the general
    // decoder in date().
    if (text.size() != 23)
        return std::nullopt;
    // The length check above keeps every index used below, up to 22, inside the string.
    const char16_t* c = reinterpret_cast<const char16_t*>(text.utf16());
    // Parses length decimal digits starting at from; for example, from 20 with length 3 over "042"
    // gives 42. A single non-digit rejects the whole text.
    auto number = [&](int from, int length, int& out) {
        out = 0;
        for (int i = from; i < from + length; ++i) {
            if (c[i] < u'0' || c[i] > u'9')
                return false;
            out = out * 10 + (c[i] - u'0');
        }
        return true;
    };
    int year, month, day, hour, minute, second, milli;
    // The separators are checked first, so text of the right length but another layout fails
    // cheaply before any digits are parsed.
    if (c[4] != u'-' || c[7] != u'-' || c[10] != u' ' || c[13] != u':' || c[16] != u':' ||
        c[19] != u'.' || !number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) ||
        !number(11, 2, hour) || !number(14, 2, minute) || !number(17, 2, second) ||
        !number(20, 3, milli))
        return std::nullopt;
    const QDate dayPart(year, month, day);
    const QTime timePart(hour, minute, second, milli);
    // All-digit fields can still name no real day or time, such as month 13 or hour 24. QDate and
    // QTime reject these, and date() then tries the general decoder.
    if (!dayPart.isValid() || !timePart.isValid())
        return std::nullopt;
    // The text is read as UTC, and the result carries that time zone.
    return QDateTime(dayPart, timePart, Qt::UTC);
}

QDateTime date(const QString& text) {
    auto decoded = fastDate(text);
    if (!decoded)
        decoded = storedDate::decode(text);
    // A text is refused only when both decoders fail, and the whole row then fails to decode.
    if (!decoded)
        throw Error(QStringLiteral("The stored date \"%1\" cannot be read.").arg(text));
    return *decoded;
}

// SQLite hands out 0 for a text where a number belongs; such a row does not decode.
int64_t integer(const Statement& row, const char* name) {
    const int column = row.column(name);
    if (!row.isInteger(column))
        throw Error(
            QStringLiteral("The stored %1 is not a whole number.").arg(QLatin1String(name)));
    return row.integer(column);
}

// NULL means the value is absent. A non-NULL value must still be an integer, so a stray text
// throws instead of reading as absent.
std::optional<int64_t> optionalInteger(const Statement& row, const char* name) {
    if (row.isNull(row.column(name)))
        return std::nullopt;
    return integer(row, name);
}

} // namespace

// Fields are filled in order, and the first one that fails to decode throws, so no half-filled
// item reaches the caller.
HistoryItem decodeItem(const Statement& row) {
    HistoryItem item;
    item.id = integer(row, "id");
    item.contentHash = row.text(row.column("contentHash"));
    item.createdAt = date(row.text(row.column("createdAt")));
    item.sourceBundleID = row.optionalText(row.column("sourceBundleID"));
    item.primaryType = row.text(row.column("primaryType"));
    const QString kindText = row.text(row.column("kind"));
    const auto kind = itemKind::fromRawValue(kindText);
    if (!kind)
        throw Error(QStringLiteral("The stored item kind \"%1\" is unknown.").arg(kindText));
    item.kind = *kind;
    item.previewText = row.optionalText(row.column("previewText"));
    item.thumbnailDigest = row.optionalText(row.column("thumbnailDigest"));
    item.pixelWidth = optionalInteger(row, "pixelWidth");
    item.pixelHeight = optionalInteger(row, "pixelHeight");
    item.totalBytes = integer(row, "totalBytes");
    // The recognition state is stored as its raw integer, matching the static_cast that insert
    // writes.
    const int64_t ocrRaw = integer(row, "ocrState");
    const auto ocr = ocrStateFromRawValue(ocrRaw);
    if (!ocr)
        throw Error(QStringLiteral("The stored recognition state %1 is unknown.").arg(ocrRaw));
    item.ocrState = *ocr;
    // A NULL pinnedAt leaves the item unpinned. A present but unreadable text throws, just as a
    // bad createdAt does.
    if (const auto pinned = row.optionalText(row.column("pinnedAt")))
        item.pinnedAt = date(*pinned);
    item.fileCount = optionalInteger(row, "fileCount");
    return item;
}

HistoryAsset decodeAsset(const Statement& row) {
    HistoryAsset asset;
    asset.id = integer(row, "id");
    asset.itemId = integer(row, "itemId");
    asset.ordinal = integer(row, "ordinal");
    asset.type = row.text(row.column("type"));
    asset.digest = row.text(row.column("digest"));
    asset.byteCount = integer(row, "byteCount");
    return asset;
}

// Any id already on the record is ignored here and overwritten once the row exists.
void insert(DatabaseConnection& db, HistoryItem& item) {
    db.execute(QStringLiteral("INSERT INTO item (contentHash, createdAt, sourceBundleID, "
                              "primaryType, kind, previewText, thumbnailDigest, pixelWidth, "
                              "pixelHeight, totalBytes, ocrState, pinnedAt, fileCount) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {item.contentHash, item.createdAt, sqlValue::from(item.sourceBundleID),
                item.primaryType, itemKind::rawValue(item.kind), sqlValue::from(item.previewText),
                sqlValue::from(item.thumbnailDigest), sqlValue::from(item.pixelWidth),
                sqlValue::from(item.pixelHeight), item.totalBytes,
                static_cast<int64_t>(item.ocrState), sqlValue::from(item.pinnedAt),
                sqlValue::from(item.fileCount)});
    // Read on the same connection straight after the insert, before another insert on it can
    // replace the value.
    item.id = db.lastInsertRowId();
}

void insert(DatabaseConnection& db, HistoryAsset& asset) {
    db.execute(QStringLiteral("INSERT INTO asset (itemId, ordinal, type, digest, byteCount) "
                              "VALUES (?, ?, ?, ?, ?)"),
               {asset.itemId, asset.ordinal, asset.type, asset.digest, asset.byteCount});
    asset.id = db.lastInsertRowId();
}

} // namespace varnet::historyRecords
