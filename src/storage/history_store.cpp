/*
 * Serves as the asynchronous front of the history database: each public call wraps its Sync
 * counterpart in runAsync and returns a QFuture. Lookups, counts and searches run on m_workers,
 * which has up to eight threads. Touching, OCR updates, naming, pruning, pinning and deleting run
 * on m_changes, which has a single thread, so those changes execute one at a time. The constructor
 * opens a pool of five connections and migrates the schema (or, when read-only, only verifies it)
 * before any call can be queued. The destructor waits for both thread pools, because every task
 * captures this.
 */
#include "storage/history_store.h"

#include "core/stored_date.h"
#include "storage/blob_store.h"
#include "storage/database_pool.h"
#include "storage/history_migrations.h"
#include "storage/history_store_async.h"

#include "core/error.h"

#include <QFileInfo>

namespace varnet {

namespace {
// Enough for every reader connection plus queued writes without starving the readers.
constexpr int kWorkerThreads = 8;
} // namespace

HistoryStore::HistoryStore(const QString& databasePath, BlobStore& blobs)
    : HistoryStore(databasePath, blobs, DatabaseAccess::readWrite) {}

HistoryStore::HistoryStore(const QString& databasePath, BlobStore& blobs, DatabaseAccess access)
    : m_blobs(blobs) {
    // A read-only store must not create a file, so a missing history is reported here by name.
    if (access == DatabaseAccess::readOnly && !QFileInfo(databasePath).isFile())
        throw Error(QStringLiteral("There is no history at %1.").arg(databasePath));
    m_pool = std::make_unique<DatabasePool>(databasePath, 5, access);
    if (access == DatabaseAccess::readOnly)
        migrator::verifyCurrent(*m_pool, historyMigrations::all());
    else
        migrator::migrate(*m_pool, historyMigrations::all());
    m_workers.setMaxThreadCount(kWorkerThreads);
    // A single thread makes queued changes run one after another instead of racing each other.
    m_changes.setMaxThreadCount(1);
}

HistoryStore::~HistoryStore() {
    // Both thread pools hold tasks that use this, so the store must not be torn down while any of
    // them is queued or running.
    m_changes.waitForDone();
    m_workers.waitForDone();
}

void HistoryStore::bump(DatabaseConnection& db, int64_t itemId) {
    // Reads the newest createdAt first, so the value written below is derived from both the
    // current time and that maximum.
    const auto latest = db.text(QStringLiteral("SELECT MAX(createdAt) FROM item"));
    db.execute(QStringLiteral("UPDATE item SET createdAt = ? WHERE id = ?"),
               {storedDate::laterOfNowAnd(latest), itemId});
}

QFuture<std::optional<HistoryItem>> HistoryStore::item(int64_t itemId) {
    // The item id is captured by value; the store itself stays alive through the waits in the
    // destructor.
    return runAsync(m_workers, [this, itemId] { return itemSync(itemId); });
}

QFuture<std::vector<HistoryItem>> HistoryStore::recent(int64_t limit) {
    return runAsync(m_workers, [this, limit] { return recentSync(limit); });
}

QFuture<std::vector<HistoryItem>> HistoryStore::search(const QString& query, int64_t limit) {
    // The query is copied into the task, so the caller's string may change or go away before the
    // task runs.
    return runAsync(m_workers, [this, query, limit] { return searchSync(query, limit); });
}

QFuture<int64_t> HistoryStore::count() {
    return runAsync(m_workers, [this] { return countSync(); });
}

QFuture<int64_t> HistoryStore::totalBytes() {
    return runAsync(m_workers, [this] { return totalBytesSync(); });
}

QFuture<std::vector<HistoryAsset>> HistoryStore::assets(int64_t itemId) {
    return runAsync(m_workers, [this, itemId] { return assetsSync(itemId); });
}

QFuture<std::vector<PasteboardSnapshot::Asset>> HistoryStore::payload(int64_t itemId) {
    return runAsync(m_workers, [this, itemId] { return payloadSync(itemId); });
}

QFuture<void> HistoryStore::touchItem(int64_t itemId) {
    // Queued on the single change thread, so it runs in order with pins, deletions and pruning.
    return runAsync(m_changes, [this, itemId] { touchItemSync(itemId); });
}

QFuture<std::optional<HistoryItem>> HistoryStore::nextPendingOCR() {
    return runAsync(m_workers, [this] { return nextPendingOCRSync(); });
}

QFuture<void> HistoryStore::setOCRText(const std::optional<QString>& text,
                                       const std::optional<QString>& title, int64_t itemId) {
    return runAsync(m_changes,
                    [this, text, title, itemId] { setOCRTextSync(text, title, itemId); });
}

QFuture<void> HistoryStore::markOCRFailed(int64_t itemId) {
    return runAsync(m_changes, [this, itemId] { markOCRFailedSync(itemId); });
}

QFuture<void> HistoryStore::markOCRPending(int64_t itemId) {
    return runAsync(m_changes, [this, itemId] { markOCRPendingSync(itemId); });
}

QFuture<int64_t> HistoryStore::reindexTruncatedText() {
    return runAsync(m_workers, [this] { return reindexTruncatedTextSync(); });
}

QFuture<int64_t> HistoryStore::nameFileItems() {
    return runAsync(m_changes, [this] { return nameFileItemsSync(); });
}

QFuture<PruneResult> HistoryStore::prune(const RetentionPolicy& policy) {
    return runAsync(m_changes, [this, policy] { return pruneSync(policy); });
}

QFuture<QSet<QString>> HistoryStore::liveDigests() {
    return runAsync(m_workers, [this] { return liveDigestsSync(); });
}

QFuture<void> HistoryStore::setPinned(bool pinned, int64_t itemId) {
    return runAsync(m_changes, [this, pinned, itemId] { setPinnedSync(pinned, itemId); });
}

QFuture<void> HistoryStore::deleteItem(int64_t itemId) {
    return runAsync(m_changes, [this, itemId] { deleteItemSync(itemId); });
}

QFuture<void> HistoryStore::deleteAll(bool includingPinned) {
    // Queued behind any earlier change, so a delete cannot interleave with a pin or prune already
    // in progress.
    return runAsync(m_changes, [this, includingPinned] { deleteAllSync(includingPinned); });
}

} // namespace varnet
