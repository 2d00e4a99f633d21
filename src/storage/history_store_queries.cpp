#include "storage/history_store.h"

#include "core/error.h"
#include "core/grapheme_text.h"
#include "core/logging.h"
#include "core/pasteboard_types.h"
#include "storage/blob_store.h"
#include "storage/database_pool.h"
#include "storage/file_item_text.h"
#include "storage/fts_query.h"
#include "storage/history_order.h"
#include "storage/history_records.h"
#include "storage/plain_text.h"

#include <QRegularExpression>
#include <algorithm>

namespace varnet {

namespace {

using plainText::kFullTextLength;
using plainText::kPreviewLength;

// The ids in the first column of a query's rows.
std::vector<int64_t> selectIds(DatabasePool& pool, const QString& sql,
                               const std::vector<SqlValue>& arguments = {}) {
    return pool.read([&](DatabaseConnection& db) {
        std::vector<int64_t> result;
        Statement rows = db.prepare(sql, arguments);
        while (rows.next())
            result.push_back(rows.integer(0));
        return result;
    });
}

// The bytes of the representation of that type, or null.
const QByteArray* assetOf(const std::vector<PasteboardSnapshot::Asset>& payload,
                          const QString& type) {
    for (const PasteboardSnapshot::Asset& asset : payload)
        if (asset.type == type)
            return &asset.data;
    return nullptr;
}

// What read gives, or nothing where a blob is missing or unreadable: repairs skip such items
// and try them again at the next start.
template <typename Read>
std::optional<std::vector<PasteboardSnapshot::Asset>> readablePayload(Read read) {
    try {
        return read();
    } catch (const Error&) {
        return std::nullopt;
    }
}

// The recognised text as one line: pieces between line breaks, empty ones dropped.
QString firstLinePreview(const QString& text) {
    static const QRegularExpression breaks(
        QStringLiteral("\\r\\n|[\\n\\x{000B}\\x{000C}\\r\\x{0085}\\x{2028}\\x{2029}]"));
    const QStringList pieces = text.split(breaks, Qt::SkipEmptyParts);
    return graphemeText::prefix(pieces.join(QLatin1Char(' ')), kPreviewLength);
}

} // namespace

std::optional<HistoryItem> HistoryStore::itemSync(int64_t itemId) {
    return m_pool->read([&](DatabaseConnection& db) -> std::optional<HistoryItem> {
        auto found = historyOrder::items(db, QStringLiteral("SELECT item.* FROM item WHERE id = ?"),
                                         {itemId});
        if (found.empty())
            return std::nullopt;
        return std::move(found.front());
    });
}

std::vector<HistoryItem> HistoryStore::recentSync(int64_t limit) {
    return m_pool->read([&](DatabaseConnection& db) { return historyOrder::recent(db, limit); });
}

std::vector<HistoryItem> HistoryStore::searchSync(const QString& query, int64_t limit) {
    const QString trimmed = graphemeText::trimmed(query);
    if (trimmed.isEmpty())
        return recentSync(limit);
    const auto pattern = ftsQuery::prefixPattern(trimmed);
    if (!pattern)
        return {};
    return m_pool->read(
        [&](DatabaseConnection& db) { return historyOrder::search(db, *pattern, limit); });
}

int64_t HistoryStore::countSync() {
    return m_pool->read([](DatabaseConnection& db) {
        return db.integer(QStringLiteral("SELECT itemCount FROM itemTotals")).value_or(0);
    });
}

int64_t HistoryStore::totalBytesSync() {
    return m_pool->read([](DatabaseConnection& db) {
        return db.integer(QStringLiteral("SELECT totalBytes FROM itemTotals")).value_or(0);
    });
}

std::vector<HistoryAsset> HistoryStore::assetsSync(int64_t itemId) {
    return m_pool->read([&](DatabaseConnection& db) {
        std::vector<HistoryAsset> result;
        Statement rows = db.prepare(
            QStringLiteral("SELECT * FROM asset WHERE itemId = ? ORDER BY ordinal ASC"), {itemId});
        while (rows.next())
            result.push_back(historyRecords::decodeAsset(rows));
        return result;
    });
}

std::vector<PasteboardSnapshot::Asset> HistoryStore::payloadSync(int64_t itemId) {
    return readPayload(assetsSync(itemId));
}

std::vector<PasteboardSnapshot::Asset>
HistoryStore::readPayload(const std::vector<HistoryAsset>& rows) {
    std::vector<PasteboardSnapshot::Asset> result;
    for (const HistoryAsset& row : rows) {
        const auto digest = BlobDigest::fromHex(row.digest);
        if (!digest)
            continue;
        result.push_back({row.type, m_blobs.read(*digest)});
    }
    return result;
}

void HistoryStore::touchItemSync(int64_t itemId) {
    m_pool->write([&](DatabaseConnection& db) { bump(db, itemId); });
}

std::optional<HistoryItem> HistoryStore::nextPendingOCRSync() {
    return m_pool->read([](DatabaseConnection& db) -> std::optional<HistoryItem> {
        auto found = historyOrder::items(db,
                                         QStringLiteral("SELECT * FROM item WHERE ocrState = ? "
                                                        "ORDER BY createdAt DESC LIMIT 1"),
                                         {static_cast<int64_t>(OCRState::pending)});
        if (found.empty())
            return std::nullopt;
        return found.front();
    });
}

void HistoryStore::setOCRTextSync(const std::optional<QString>& text,
                                  const std::optional<QString>& title, int64_t itemId) {
    std::optional<QString> ocr;
    std::optional<QString> preview;
    if (text) {
        ocr = graphemeText::trimmed(*text);
        if (ocr->isEmpty())
            preview = std::nullopt;
        else if (title)
            preview = *title;
        else
            preview = firstLinePreview(*ocr);
    }
    m_pool->write([&](DatabaseConnection& db) {
        // The rowid is the item's id: one row is read instead of every row.
        db.execute(
            QStringLiteral("UPDATE itemSearch SET ocrText = ? WHERE rowid = ? AND itemId = ?"),
            {sqlValue::from(ocr), itemId, itemId});
        db.execute(QStringLiteral("UPDATE item SET ocrState = ?, previewText = ? WHERE id = ?"),
                   {static_cast<int64_t>(OCRState::done), sqlValue::from(preview), itemId});
    });
}

void HistoryStore::markOCRFailedSync(int64_t itemId) {
    m_pool->write([&](DatabaseConnection& db) {
        db.execute(QStringLiteral("UPDATE item SET ocrState = ? WHERE id = ?"),
                   {static_cast<int64_t>(OCRState::none), itemId});
    });
}

void HistoryStore::markOCRPendingSync(int64_t itemId) {
    m_pool->write([&](DatabaseConnection& db) {
        db.execute(QStringLiteral("UPDATE item SET ocrState = ? WHERE id = ? AND ocrState = ?"),
                   {static_cast<int64_t>(OCRState::pending), itemId,
                    static_cast<int64_t>(OCRState::none)});
    });
}

int64_t HistoryStore::reindexTruncatedTextSync() {
    const std::vector<int64_t> ids =
        selectIds(*m_pool,
                  QStringLiteral("SELECT item.id FROM item\n"
                                 "JOIN itemSearch ON itemSearch.itemId = item.id\n"
                                 "WHERE item.kind != 'image'\n"
                                 "  AND length(item.previewText) = ?\n"
                                 "  AND length(itemSearch.previewText) <= ?"),
                  {int64_t(kPreviewLength), int64_t(kPreviewLength)});
    int64_t repaired = 0;
    for (const int64_t id : ids) {
        const auto payload = readablePayload([&] { return payloadSync(id); });
        const QByteArray* plain = payload ? assetOf(*payload, pasteboardType::string) : nullptr;
        if (!plain)
            continue;
        const auto decoded = graphemeText::decodeUtf8(*plain);
        if (!decoded)
            continue;
        const QString full = graphemeText::trimmed(*decoded);
        if (graphemeText::prefix(full, kPreviewLength) == full)
            continue;
        m_pool->write([&](DatabaseConnection& db) {
            db.execute(QStringLiteral(
                           "UPDATE itemSearch SET previewText = ? WHERE rowid = ? AND itemId = ?"),
                       {graphemeText::prefix(full, kFullTextLength), id, id});
        });
        ++repaired;
    }
    if (repaired > 0)
        qCInfo(log::store, "re-indexed full text of %ld item(s)", long(repaired));
    return repaired;
}

int64_t HistoryStore::nameFileItemsSync() {
    const std::vector<int64_t> ids = selectIds(
        *m_pool, QStringLiteral("SELECT id FROM item WHERE kind = 'file' AND fileCount IS NULL"));
    int64_t named = 0;
    for (const int64_t id : ids) {
        const auto payload = readablePayload([&] { return payloadSync(id); });
        const QByteArray* list = payload ? assetOf(*payload, pasteboardType::fileURL) : nullptr;
        if (!list)
            continue;
        std::optional<QString> ownerText;
        if (const QByteArray* plain = assetOf(*payload, pasteboardType::string))
            if (const auto decoded = graphemeText::decodeUtf8(*plain))
                ownerText = graphemeText::trimmed(*decoded);
        const FileItemText text =
            FileItemText::of(*list, ownerText, kPreviewLength, kFullTextLength);
        const bool changed = m_pool->write([&](DatabaseConnection& db) {
            // Only an item still unnamed: one deleted or named meanwhile is left as it is.
            db.execute(QStringLiteral("UPDATE item SET fileCount = ?, previewText = ? "
                                      "WHERE id = ? AND fileCount IS NULL"),
                       {text.fileCount, sqlValue::from(text.preview), id});
            if (db.changes() == 0)
                return false;
            db.execute(QStringLiteral("UPDATE itemSearch SET previewText = ? "
                                      "WHERE rowid = ? AND itemId = ?"),
                       {sqlValue::from(text.fullText), id, id});
            return true;
        });
        if (changed)
            ++named;
    }
    if (named > 0)
        qCInfo(log::store, "named %ld file item(s)", long(named));
    return named;
}

} // namespace varnet
