/*
 * Rebuilds item rows lost from a damaged history attached as "old" from its surviving asset rows
 * and the blob files they name. Asset rows are read one at a time, grouped by item and sorted by
 * ordinal. A group becomes an item only when its ordinals run 0, 1, 2… and every blob exists as a
 * regular file of the recorded size. rebuild inserts these items into main and returns each
 * rebuilt id with its full text, which addSearchRows takes to write the missing full-text rows.
 */
#include "storage/lost_items.h"

#include "core/error.h"
#include "core/history_asset.h"
#include "core/history_item.h"
#include "core/item_kind.h"
#include "core/logging.h"
#include "core/ocr_state.h"
#include "core/pasteboard_types.h"
#include "storage/blob_digest.h"
#include "storage/blob_store.h"
#include "storage/content_hash.h"
#include "storage/database_connection.h"
#include "storage/plain_text.h"
#include "storage/sql_value.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <map>

namespace varnet::lostItems {

namespace {

// The readable asset rows of old, by item, in the order of their ordinals.
std::map<int64_t, std::vector<HistoryAsset>> assetsByItem(DatabaseConnection& db,
                                                          const std::set<int64_t>& rowIds) {
    std::map<int64_t, std::vector<HistoryAsset>> byItem;
    // Each row is read by its own statement, so an unreadable row loses only that row rather than
    // the whole set.
    for (const int64_t rowId : rowIds) {
        try {
            Statement row = db.prepare(QStringLiteral("SELECT itemId, ordinal, type, digest, "
                                                      "byteCount FROM old.asset WHERE rowid = ?"),
                                       {rowId});
            if (!row.next())
                continue;
            HistoryAsset asset;
            asset.id = rowId;
            asset.itemId = row.integer(0);
            asset.ordinal = row.integer(1);
            asset.type = row.text(2);
            asset.digest = row.text(3);
            asset.byteCount = row.integer(4);
            byItem[asset.itemId].push_back(asset);
        } catch (const Error&) {
            // An unreadable row: its item cannot be rebuilt whole, and is skipped below.
        }
    }
    // Sorting lets itemOf check ordinals against positions: an item whose row 1 was unreadable
    // holds ordinals 0, 2 and fails at position 1.
    for (auto& [itemId, assets] : byItem)
        std::sort(assets.begin(), assets.end(), [](const HistoryAsset& a, const HistoryAsset& b) {
            return a.ordinal < b.ordinal;
        });
    return byItem;
}

// The item that the assets make, or nothing when they are not all there.
std::optional<std::pair<HistoryItem, Rebuilt>>
itemOf(int64_t id, const std::vector<HistoryAsset>& assets, const BlobStore& blobs) {
    HistoryItem item;
    item.id = id;
    QStringList types, digests;
    QDateTime newest;
    for (size_t i = 0; i < assets.size(); ++i) {
        const HistoryAsset& asset = assets[i];
        const auto digest = BlobDigest::fromHex(asset.digest);
        // For example, ordinals 0, 1, 3 fail at i = 2; a digest that does not parse also drops the
        // whole item.
        if (asset.ordinal != int64_t(i) || !digest)
            return std::nullopt;
        const QFileInfo file(blobs.url(*digest));
        // A link, or a file whose size differs from the recorded byteCount, is treated as a
        // missing representation.
        if (!file.isFile() || file.isSymLink() || file.size() != asset.byteCount)
            return std::nullopt;
        const QDateTime written = file.lastModified().toUTC();
        if (!newest.isValid() || written > newest)
            newest = written;
        types.append(asset.type);
        digests.append(digest->hex);
        item.totalBytes += asset.byteCount;
    }
    item.contentHash = contentHash::of(types, digests);
    item.createdAt = newest;
    // types is never empty here, because every group in assetsByItem's map holds at least one
    // asset.
    item.primaryType = types.front();
    item.kind = itemKind::infer(item.primaryType);
    // An image goes back to pending so that recognition runs again; other kinds carry no OCR
    // state.
    item.ocrState = item.kind == ItemKind::image ? OCRState::pending : OCRState::none;

    Rebuilt rebuilt{id, std::nullopt};
    const auto plain = std::find(types.begin(), types.end(), pasteboardType::string);
    if (plain != types.end()) {
        // This digest already parsed in the loop above, so dereferencing the second parse holds.
        QFile file(blobs.url(*BlobDigest::fromHex(digests[plain - types.begin()])));
        // A plain-text blob that cannot be opened drops the item, just as a missing blob does.
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        plainText::Texts texts = plainText::of(file.readAll());
        item.previewText = std::move(texts.preview);
        rebuilt.fullText = std::move(texts.full);
    }
    return std::pair{item, rebuilt};
}

} // namespace

std::vector<Rebuilt> rebuild(DatabaseConnection& db, const std::set<int64_t>& assetRowIds,
                             const BlobStore& blobs) {
    std::vector<Rebuilt> result;
    for (const auto& [id, assets] : assetsByItem(db, assetRowIds)) {
        // Non-positive ids and ids main still holds are skipped, so a surviving item is never
        // replaced and a second call adds nothing.
        if (id <= 0 || db.integer(QStringLiteral("SELECT 1 FROM main.item WHERE id = ?"), {id}))
            continue;
        const auto made = itemOf(id, assets, blobs);
        if (!made) {
            qCInfo(log::store, "item %lld cannot be rebuilt: representations are missing",
                   static_cast<long long>(id));
            continue;
        }
        const HistoryItem& item = made->first;
        try {
            db.execute(QStringLiteral("INSERT INTO main.item (id, contentHash, createdAt, "
                                      "primaryType, kind, previewText, totalBytes, ocrState) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                       {id, item.contentHash, item.createdAt, item.primaryType,
                        itemKind::rawValue(item.kind), sqlValue::from(item.previewText),
                        item.totalBytes, int64_t(item.ocrState)});
            // Only items whose insert succeeded are returned, so addSearchRows never writes a row
            // for an item that main lacks.
            result.push_back(made->second);
        } catch (const Error& error) {
            // The same content kept by a surviving item, for instance.
            qCInfo(log::store, "item %lld cannot be rebuilt: %s", static_cast<long long>(id),
                   error.what());
        }
    }
    return result;
}

void addSearchRows(DatabaseConnection& db, const std::vector<Rebuilt>& items) {
    for (const Rebuilt& item : items) {
        // An existing full-text row is left as it is. The new row's rowid equals the item id, and
        // ocrText is NULL because recognition has not run.
        if (db.integer(QStringLiteral("SELECT 1 FROM main.itemSearch WHERE itemId = ?"), {item.id}))
            continue;
        db.execute(QStringLiteral("INSERT INTO main.itemSearch (rowid, previewText, ocrText, "
                                  "itemId) VALUES (?, ?, NULL, ?)"),
                   {item.id, sqlValue::from(item.fullText), item.id});
    }
}

} // namespace varnet::lostItems
