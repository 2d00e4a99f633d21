#pragma once

#include "core/history_asset.h"
#include "core/history_item.h"
#include "core/pasteboard_snapshot.h"
#include "core/prune_result.h"
#include "storage/blob_store.h"
#include "storage/database_connection.h"
#include "storage/ingest_result.h"
#include "storage/retention_policy.h"

#include <QFuture>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <vector>

namespace varnet {

class DatabasePool;
class DatabaseConnection;

// The history database: items, their stored representations and the full-text index, kept
// beside a BlobStore. Every operation has an asynchronous form (a QFuture finished on the
// store's own threads; continue it with futureCallbacks::onMain or whenFinished, never with
// QFuture::then, which Qt 6.4 may run twice for such a future) and a synchronous ...Sync form
// for tests and for callers already off the main thread. Failures throw varnet::Error.
class HistoryStore {
public:
    // Opens (creating when missing) and migrates the database file. Throws Error when the file
    // cannot be opened, is not a database, or a migration fails.
    HistoryStore(const QString& databasePath, BlobStore& blobs);
    // Opens an existing history to read only: nothing is created or migrated, and every change
    // fails. Throws Error when the file is missing, is no database, or its schema is not this
    // version's.
    HistoryStore(const QString& databasePath, BlobStore& blobs, DatabaseAccess access);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    BlobStore& blobs() const { return m_blobs; }

    // Ingest.
    QFuture<IngestResult> ingest(const PasteboardSnapshot& snapshot);
    IngestResult ingestSync(const PasteboardSnapshot& snapshot);

    // Queries; every list is in history order (pinned first by pin time, then newest first).
    // One item by its id; nothing when there is no such item.
    QFuture<std::optional<HistoryItem>> item(int64_t itemId);
    std::optional<HistoryItem> itemSync(int64_t itemId);
    QFuture<std::vector<HistoryItem>> recent(int64_t limit);
    std::vector<HistoryItem> recentSync(int64_t limit);
    QFuture<std::vector<HistoryItem>> search(const QString& query, int64_t limit);
    std::vector<HistoryItem> searchSync(const QString& query, int64_t limit);
    QFuture<int64_t> count();
    int64_t countSync();
    QFuture<int64_t> totalBytes();
    int64_t totalBytesSync();
    QFuture<std::vector<HistoryAsset>> assets(int64_t itemId);
    std::vector<HistoryAsset> assetsSync(int64_t itemId);
    // The stored representations' bytes; throws BlobNotFound when a blob file is missing.
    QFuture<std::vector<PasteboardSnapshot::Asset>> payload(int64_t itemId);
    std::vector<PasteboardSnapshot::Asset> payloadSync(int64_t itemId);
    // Moves the item to the top (the user picked it).
    QFuture<void> touchItem(int64_t itemId);
    void touchItemSync(int64_t itemId);

    // Text-recognition bookkeeping.
    QFuture<std::optional<HistoryItem>> nextPendingOCR();
    std::optional<HistoryItem> nextPendingOCRSync();
    QFuture<void> setOCRText(const std::optional<QString>& text,
                             const std::optional<QString>& title, int64_t itemId);
    void setOCRTextSync(const std::optional<QString>& text, const std::optional<QString>& title,
                        int64_t itemId);
    QFuture<void> markOCRFailed(int64_t itemId);
    void markOCRFailedSync(int64_t itemId);
    // Puts an item whose recognition was left unfinished back in the queue.
    QFuture<void> markOCRPending(int64_t itemId);
    void markOCRPendingSync(int64_t itemId);
    // Rewrites full-text rows that were cut to the preview; returns how many were repaired.
    QFuture<int64_t> reindexTruncatedText();
    int64_t reindexTruncatedTextSync();
    // Names the file items stored before files were named and counted, from their stored
    // lists; returns how many were named. An item whose list cannot be read is left for the
    // next time.
    QFuture<int64_t> nameFileItems();
    int64_t nameFileItemsSync();

    // Pruning, pinning and deletion.
    QFuture<PruneResult> prune(const RetentionPolicy& policy);
    PruneResult pruneSync(const RetentionPolicy& policy);
    QFuture<QSet<QString>> liveDigests();
    QSet<QString> liveDigestsSync();
    QFuture<void> setPinned(bool pinned, int64_t itemId);
    void setPinnedSync(bool pinned, int64_t itemId);
    QFuture<void> deleteItem(int64_t itemId);
    void deleteItemSync(int64_t itemId);
    QFuture<void> deleteAll(bool includingPinned);
    void deleteAllSync(bool includingPinned);

private:
    template <typename Function> auto runAsync(QThreadPool& pool, Function&& function);

    void bump(DatabaseConnection& db, int64_t itemId);
    std::vector<PasteboardSnapshot::Asset> readPayload(const std::vector<HistoryAsset>& rows);
    static void removeOrphanedSearchRows(DatabaseConnection& db);
    BlobStore::SweepResult sweepUnreferenced();

    BlobStore& m_blobs;
    std::unique_ptr<DatabasePool> m_pool;
    // Ingests hold it shared from their first blob write until their rows are committed; the
    // removals of prune, clear and delete hold it exclusively from reading what is referenced
    // until the files are gone, so they never take a blob of an unfinished ingest.
    std::shared_mutex m_blobRemovalGate;
    // Runs the asynchronous reads; the database units themselves run on the pool's threads.
    QThreadPool m_workers;
    // Runs the asynchronous changes one at a time, in the order they were asked for, so that
    // a later request is never overtaken by an earlier one.
    QThreadPool m_changes;
};

} // namespace varnet
