#include "storage/history_store.h"

#include "core/logging.h"
#include "core/pasteboard_types.h"
#include "storage/blob_store.h"
#include "storage/content_hash.h"
#include "storage/database_pool.h"
#include "storage/file_item_text.h"
#include "storage/history_records.h"
#include "storage/history_store_async.h"
#include "storage/plain_text.h"
#include "storage/thumbnail_generator.h"

namespace varnet {

namespace {

constexpr int kThumbnailSize = 256;
const QString kNoType = QStringLiteral("public.data");

} // namespace

// Ingesting lives here with what it needs (the thumbnails' image libraries), so that programs
// that only read and change the history never load them.
QFuture<IngestResult> HistoryStore::ingest(const PasteboardSnapshot& snapshot) {
    return runAsync(m_changes, [this, snapshot] { return ingestSync(snapshot); });
}

IngestResult HistoryStore::ingestSync(const PasteboardSnapshot& snapshot) {
    std::vector<BlobDigest> digests;
    QStringList types;
    QStringList hexes;
    for (const PasteboardSnapshot::Asset& asset : snapshot.assets) {
        digests.push_back(BlobDigest::hashing(asset.data));
        types.append(asset.type);
        hexes.append(digests.back().hex);
    }
    const QString hash = contentHash::of(types, hexes);

    const auto existing = m_pool->write([&](DatabaseConnection& db) {
        const auto id =
            db.integer(QStringLiteral("SELECT id FROM item WHERE contentHash = ?"), {hash});
        if (id)
            bump(db, *id);
        return id;
    });
    if (existing) {
        qCDebug(log::store, "deduplicated onto item %lld", static_cast<long long>(*existing));
        return IngestResult::deduplicated(*existing);
    }

    HistoryItem item;
    item.contentHash = hash;
    item.createdAt = snapshot.capturedAt;
    item.sourceBundleID = snapshot.sourceBundleID;
    item.primaryType = snapshot.assets.empty() ? kNoType : snapshot.assets.front().type;
    item.kind = itemKind::infer(item.primaryType);
    item.totalBytes = snapshot.totalBytes();
    item.ocrState = item.kind == ItemKind::image ? OCRState::pending : OCRState::none;

    // Decoding is the slow part and touches no file, so it runs before the blob writes.
    std::optional<thumbnailGenerator::Output> thumbnail;
    if (item.kind == ItemKind::image) {
        for (const PasteboardSnapshot::Asset& asset : snapshot.assets) {
            if (itemKind::infer(asset.type) == ItemKind::image) {
                thumbnail = thumbnailGenerator::generate(asset.data, kThumbnailSize);
                break;
            }
        }
    }

    std::optional<QString> fullText;
    if (const auto plain = snapshot.data(pasteboardType::string)) {
        plainText::Texts texts = plainText::of(*plain);
        item.previewText = std::move(texts.preview);
        fullText = std::move(texts.full);
    }
    // A file item is known by its files' names, whether or not the owner offered a text form.
    if (item.kind == ItemKind::file) {
        if (const auto list = snapshot.data(pasteboardType::fileURL)) {
            const FileItemText named = FileItemText::of(*list, fullText, plainText::kPreviewLength,
                                                        plainText::kFullTextLength);
            item.fileCount = named.fileCount;
            item.previewText = named.preview;
            fullText = named.fullText;
        }
    }

    // Held until the rows are committed, so no sweep or deletion takes these blobs meanwhile.
    std::shared_lock gate(m_blobRemovalGate);
    for (size_t i = 0; i < snapshot.assets.size(); ++i)
        if (!m_blobs.exists(digests[i]))
            m_blobs.store(snapshot.assets[i].data);
    if (thumbnail) {
        item.thumbnailDigest = m_blobs.store(thumbnail->data).hex;
        item.pixelWidth = thumbnail->pixelWidth;
        item.pixelHeight = thumbnail->pixelHeight;
    }

    m_pool->write([&](DatabaseConnection& db) {
        historyRecords::insert(db, item);
        for (size_t i = 0; i < snapshot.assets.size(); ++i) {
            HistoryAsset asset;
            asset.itemId = *item.id;
            asset.ordinal = static_cast<int64_t>(i);
            asset.type = snapshot.assets[i].type;
            asset.digest = digests[i].hex;
            asset.byteCount = snapshot.assets[i].data.size();
            historyRecords::insert(db, asset);
        }
        // The search row takes the item's id as its rowid: searches and updates find it by it.
        db.execute(QStringLiteral("INSERT INTO itemSearch (rowid, previewText, ocrText, itemId) "
                                  "VALUES (?, ?, ?, ?)"),
                   {*item.id, sqlValue::from(fullText), nullptr, *item.id});
    });
    qCDebug(log::store, "inserted item %lld, kind=%s", static_cast<long long>(*item.id),
            qUtf8Printable(itemKind::rawValue(item.kind)));
    return IngestResult::inserted(*item.id);
}

} // namespace varnet
