#include "storage/history_store.h"

#include "core/logging.h"
#include "core/stored_date.h"
#include "storage/blob_store.h"
#include "storage/database_pool.h"

namespace varnet {

PruneResult HistoryStore::pruneSync(const RetentionPolicy& policy) {
    PruneResult result;
    result.itemsDeleted = m_pool->write([&](DatabaseConnection& db) {
        // Within both bounds as a whole, the history has nothing to give up: neither statement
        // below would select an item, and neither needs to walk the history to find that out.
        const int64_t count =
            db.integer(QStringLiteral("SELECT itemCount FROM itemTotals")).value_or(0);
        const int64_t bytes =
            db.integer(QStringLiteral("SELECT totalBytes FROM itemTotals")).value_or(0);
        int64_t deleted = 0;
        if (count > policy.maxItems) {
            db.execute(QStringLiteral("DELETE FROM item WHERE id IN (\n"
                                      "    SELECT id FROM item WHERE pinnedAt IS NULL\n"
                                      "    ORDER BY createdAt DESC LIMIT -1 OFFSET ?\n"
                                      ")"),
                       {policy.maxItems});
            deleted = db.changes();
        }
        std::vector<SqlValue> ids;
        if (bytes > policy.maxBytes) {
            // An item larger than the whole budget could never be kept: it goes on its own and
            // is left out of the running total, or it would push every older item out with it.
            Statement rows = db.prepare(
                QStringLiteral("SELECT id, totalBytes FROM (\n"
                               "    SELECT id, totalBytes, SUM(\n"
                               "        CASE WHEN totalBytes > ?1 THEN 0 ELSE totalBytes END\n"
                               "    ) OVER (\n"
                               "        ORDER BY createdAt DESC\n"
                               "        ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW\n"
                               "    ) AS running\n"
                               "    FROM item WHERE pinnedAt IS NULL\n"
                               ") WHERE running > ?1 OR totalBytes > ?1"),
                {policy.maxBytes});
            while (rows.next()) {
                ids.emplace_back(rows.integer(0));
                if (rows.integer(1) > policy.maxBytes)
                    qCWarning(log::store,
                              "item %lld alone is larger than the history's %lld bytes; "
                              "it is not kept",
                              static_cast<long long>(rows.integer(0)),
                              static_cast<long long>(policy.maxBytes));
            }
        }
        if (!ids.empty()) {
            QStringList marks;
            marks.fill(QStringLiteral("?"), static_cast<qsizetype>(ids.size()));
            db.prepareOnce(QStringLiteral("DELETE FROM item WHERE id IN (%1)")
                               .arg(marks.join(QLatin1Char(','))),
                           ids)
                .run();
            deleted += db.changes();
        }
        // In the same unit as the deletions, so that no search row outlives its item even
        // when the process dies in between.
        removeOrphanedSearchRows(db);
        return deleted;
    });
    const BlobStore::SweepResult swept = sweepUnreferenced();
    result.blobsRemoved = swept.removed;
    result.bytesFreed = swept.bytesFreed;
    if (result.itemsDeleted > 0 || result.blobsRemoved > 0)
        qCInfo(log::store, "pruned %ld item(s), %ld blob(s), %ld bytes", long(result.itemsDeleted),
               long(result.blobsRemoved), long(result.bytesFreed));
    return result;
}

void HistoryStore::removeOrphanedSearchRows(DatabaseConnection& db) {
    // Every row's rowid is its item's id; the index's small per-row table lists the rowids
    // without reading the stored texts.
    db.execute(QStringLiteral("DELETE FROM itemSearch WHERE rowid IN (\n"
                              "    SELECT id FROM itemSearch_docsize\n"
                              "    WHERE id NOT IN (SELECT id FROM item)\n"
                              ")"));
}

BlobStore::SweepResult HistoryStore::sweepUnreferenced() {
    // No ingest is between its blob writes and its commit while this is held.
    std::unique_lock gate(m_blobRemovalGate);
    return m_blobs.sweep(liveDigestsSync());
}

QSet<QString> HistoryStore::liveDigestsSync() {
    return m_pool->read([](DatabaseConnection& db) {
        QSet<QString> live;
        for (const QString& sql :
             {QStringLiteral("SELECT digest FROM asset"),
              QStringLiteral(
                  "SELECT thumbnailDigest FROM item WHERE thumbnailDigest IS NOT NULL")}) {
            Statement rows = db.prepare(sql);
            while (rows.next())
                if (const auto digest = BlobDigest::fromHex(rows.text(0)))
                    live.insert(digest->hex);
        }
        return live;
    });
}

void HistoryStore::setPinnedSync(bool pinned, int64_t itemId) {
    m_pool->write([&](DatabaseConnection& db) {
        if (!pinned) {
            db.execute(QStringLiteral("UPDATE item SET pinnedAt = NULL WHERE id = ?"), {itemId});
            return;
        }
        const auto latest = db.text(QStringLiteral("SELECT MAX(pinnedAt) FROM item"));
        db.execute(QStringLiteral("UPDATE item SET pinnedAt = COALESCE(pinnedAt, ?) WHERE id = ?"),
                   {storedDate::laterOfNowAnd(latest), itemId});
    });
}

void HistoryStore::deleteItemSync(int64_t itemId) {
    std::unique_lock gate(m_blobRemovalGate);
    const std::vector<BlobDigest> orphans = m_pool->write([&](DatabaseConnection& db) {
        QStringList candidates;
        Statement rows =
            db.prepare(QStringLiteral("SELECT digest FROM asset WHERE itemId = ?"), {itemId});
        while (rows.next())
            candidates.append(rows.text(0));
        if (const auto thumbnail =
                db.text(QStringLiteral("SELECT thumbnailDigest FROM item WHERE id = ?"), {itemId}))
            candidates.append(*thumbnail);
        db.execute(QStringLiteral("DELETE FROM item WHERE id = ?"), {itemId});
        db.execute(QStringLiteral("DELETE FROM itemSearch WHERE rowid = ? AND itemId = ?"),
                   {itemId, itemId});
        std::vector<BlobDigest> result;
        for (const QString& candidate : candidates) {
            const auto refs = db.integer(
                QStringLiteral("SELECT (SELECT COUNT(*) FROM asset WHERE digest = ?)\n"
                               "     + (SELECT COUNT(*) FROM item WHERE thumbnailDigest = ?)"),
                {candidate, candidate});
            const auto digest = BlobDigest::fromHex(candidate);
            if (refs.value_or(0) == 0 && digest)
                result.push_back(*digest);
        }
        return result;
    });
    for (const BlobDigest& digest : orphans)
        m_blobs.remove(digest);
}

void HistoryStore::deleteAllSync(bool includingPinned) {
    m_pool->write([&](DatabaseConnection& db) {
        db.execute(includingPinned ? QStringLiteral("DELETE FROM item")
                                   : QStringLiteral("DELETE FROM item WHERE pinnedAt IS NULL"));
        removeOrphanedSearchRows(db);
    });
    sweepUnreferenced();
}

} // namespace varnet
