#include "storage/fts_query.h"
#include "storage/store_fixture.h"

#include <QRandomGenerator>

namespace varnet::test {
namespace {

// A history large enough that common prefixes match thousands of items, with pinned items,
// items moved to the top long after they were first copied, and equal creation times.
class HistoryOrderTest : public StoreTest {
protected:
    static constexpr int kItems = 4000;

    void SetUp() override {
        StoreTest::SetUp();
        const char* words[] = {"alpha", "apple",  "apricot", "banana", "berry", "cherry",
                               "delta", "echo",   "anchor",  "arrow",  "bravo", "zulu"};
        QRandomGenerator random(42);
        DatabaseConnection& db = sql();
        db.execute(QStringLiteral("BEGIN"));
        const QDateTime start(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC);
        for (int i = 1; i <= kItems; ++i) {
            QStringList text;
            for (int w = 0, n = 1 + int(random.bounded(6)); w < n; ++w)
                text << QString::fromLatin1(words[random.bounded(int(std::size(words)))]);
            if (i % 97 == 0)
                text << QStringLiteral("rarity");
            // Every third item shares its creation time with the one before it.
            const QDateTime at = start.addSecs(i - (i % 3 == 0 ? 1 : 0));
            db.execute(QStringLiteral("INSERT INTO item (contentHash, createdAt, primaryType, kind, "
                                      "previewText, totalBytes) VALUES (?, ?, 'public.utf8-plain-"
                                      "text', 'text', ?, 1)"),
                       {QStringLiteral("h%1").arg(i), at, text.join(u' ')});
            const int64_t id = db.lastInsertRowId();
            db.execute(QStringLiteral("INSERT INTO itemSearch (rowid, previewText, itemId) "
                                      "VALUES (?, ?, ?)"),
                       {id, text.join(u' '), id});
        }
        // Old items picked again: they move to the top, some to the same instant.
        const QDateTime later = start.addDays(1);
        for (int k = 0; k < 40; ++k)
            db.execute(QStringLiteral("UPDATE item SET createdAt = ? WHERE id = ?"),
                       {later.addMSecs(k / 2), int64_t(1 + random.bounded(kItems))});
        // Pinned items, two of them at the same pin time.
        const int64_t pinned[] = {17, 2500, 3990, 1, 640};
        for (int k = 0; k < int(std::size(pinned)); ++k)
            db.execute(QStringLiteral("UPDATE item SET pinnedAt = ? WHERE id = ?"),
                       {start.addSecs(std::min(k, 3)), pinned[k]});
        db.execute(QStringLiteral("COMMIT"));
    }

    // The history order written out in full, sorting every match.
    std::vector<int64_t> expected(const QString& query, int64_t limit) {
        const QString order = QStringLiteral(
            "ORDER BY (item.pinnedAt IS NULL), item.pinnedAt ASC, item.createdAt DESC, "
            "item.id DESC LIMIT ?");
        std::vector<int64_t> result;
        const auto pattern = ftsQuery::prefixPattern(query);
        Statement rows =
            query.isEmpty()
                ? sql().prepare(QStringLiteral("SELECT item.id FROM item ") + order, {limit})
                : sql().prepare(QStringLiteral("SELECT item.id FROM item JOIN itemSearch ON "
                                               "itemSearch.itemId = item.id WHERE itemSearch "
                                               "MATCH ? ") +
                                    order,
                                {pattern.value_or(QString()), limit});
        while (rows.next())
            result.push_back(rows.integer(0));
        return result;
    }
};

TEST_F(HistoryOrderTest, SearchAndRecentListWhatSortingEveryMatchWouldInTheSameOrder) {
    // Dense one- and two-letter prefixes, whole words, two tokens, a rare word, no match.
    const QString queries[] = {"", "a", "b", "ap", "ch", "apple", "alpha echo", "a z",
                               "rarity", "rar ban", "nothing"};
    const int64_t limits[] = {1, 3, 50, 500, 2000, 2001, -1};
    for (const QString& query : queries)
        for (const int64_t limit : limits)
            EXPECT_EQ(ids(store->searchSync(query, limit)), expected(query, limit))
                << "query \"" << query.toStdString() << "\" limit " << limit;
}

TEST_F(HistoryOrderTest, ChangesAfterwardsKeepTheOrder) {
    // Unpinning, pinning, deleting and a new copy between searches.
    store->setPinnedSync(false, 17);
    store->setPinnedSync(true, 5);
    store->deleteItemSync(3990);
    const int64_t added = ingestText(QStringLiteral("apple banana"));
    store->touchItemSync(2);
    for (const QString& query : {QStringLiteral("a"), QStringLiteral("apple"), QString()}) {
        const auto found = ids(store->searchSync(query, 50));
        EXPECT_EQ(found, expected(query, 50)) << query.toStdString();
        EXPECT_NE(std::find(found.begin(), found.end(), added), found.end());
    }
}

} // namespace
} // namespace varnet::test
