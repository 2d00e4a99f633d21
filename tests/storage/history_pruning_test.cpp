/*
 * Tests deletion in the history store. A table of cases ingests items newest first with given
 * sizes and pin flags, runs pruneSync with a RetentionPolicy, and checks which ids survive, how
 * many items and blobs were removed, and that the itemSearch row count keeps pace. The other tests
 * check three things: pruning also sweeps blobs that no item references, a blob shared by two
 * items lives until both are deleted, and deleteAllSync(false) spares pinned items and their blobs
 * while deleteAllSync(true) empties both the table and the blob folder.
 */
#include "storage/store_fixture.h"

#include <QDir>
#include <QFile>

using namespace varnet;
using varnet::test::StoreTest;

namespace {

// Returns a UTC time the given number of minutes before now. The pruning cases pass i + 1, so
// index 0 is the newest item, one minute old.
QDateTime minutesAgo(int minutes) {
    return QDateTime::currentDateTimeUtc().addSecs(-60 * minutes);
}
// 536,870,912 bytes is 512 × 1024 × 1024, far above any size in these cases, so wherever it is
// used only the count bound can remove items.
constexpr int64_t kBudget = 536'870'912;

} // namespace

TEST_F(StoreTest, PruneHonoursCountAndByteBoundsButNotPins) {
    // sizes, pinned and kept are parallel vectors indexed newest first. The policy's first value
    // caps the unpinned items kept, and its second caps their running byte total.
    struct Case {
        const char* name;
        std::vector<int> sizes; // newest first
        std::vector<bool> pinned;
        RetentionPolicy policy;
        std::vector<bool> kept;
    };
    // In "count", the limit of 3 keeps unpinned indices 0, 2 and 3 plus pins 1 and 4. In "running
    // bytes", 60 + 30 = 90 fits within 100, but adding 20 gives 110, so the oldest item goes. In
    // "pinned bytes do not count", the pinned 500 is skipped and 60 + 30 + 20 = 110 again drops
    // the last. In "one over budget amid others", 30 is kept, 150 is dropped alone, 30 + 20 = 50
    // is kept, and 50 + 60 = 110 drops the last.
    const Case cases[] = {
        {"count",
         {10, 10, 10, 10, 10, 10, 10},
         {false, true, false, false, true, false, false},
         {3, kBudget},
         {true, true, true, true, true, false, false}},
        {"running bytes", {60, 30, 20}, {false, false, false}, {10, 100}, {true, true, false}},
        {"pinned bytes do not count",
         {60, 500, 30, 20},
         {false, true, false, false},
         {10, 100},
         {true, true, true, false}},
        // An item larger than the whole budget goes alone; it does not push the rest out.
        {"newest alone over budget", {150, 10}, {false, false}, {10, 100}, {false, true}},
        {"one over budget amid others",
         {30, 150, 20, 60},
         {false, false, false, false},
         {10, 100},
         {true, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Passing true also removes pinned items, so each case starts from an empty store.
        store->deleteAllSync(true);
        std::vector<int64_t> items;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            // The index digit padded with dots to the case's size gives every item distinct bytes,
            // so nothing deduplicates, and an exact byte count. For example, index 1 with size 30
            // becomes "1" followed by 29 dots.
            const QByteArray bytes = QByteArray::number(int(i)).leftJustified(c.sizes[i], '.');
            items.push_back(store
                                ->ingestSync(snapshot({{pasteboardType::string, bytes}},
                                                      minutesAgo(int(i) + 1)))
                                .itemId);
            if (c.pinned[i])
                store->setPinnedSync(true, items.back());
        }
        const int64_t expectedDeleted = std::count(c.kept.begin(), c.kept.end(), false);
        const PruneResult result = store->pruneSync(c.policy);
        EXPECT_EQ(result.itemsDeleted, expectedDeleted);
        EXPECT_EQ(result.blobsRemoved, expectedDeleted); // one private blob per item
        std::vector<int64_t> expected;
        for (size_t i = 0; i < items.size(); ++i)
            if (c.kept[i])
                expected.push_back(items[i]);
        // recentSync returns pins first and then items by age. Both lists are sorted because only
        // membership is checked here.
        std::vector<int64_t> remaining = ids(store->recentSync(100));
        std::sort(remaining.begin(), remaining.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(remaining, expected);
        // Each pruned item must take its full-text row with it.
        EXPECT_EQ(sql().integer(QStringLiteral("SELECT COUNT(*) FROM itemSearch")),
                  int64_t(expected.size()));
    }
}

// The stray blob is written straight through the blob store with no item row. Bounds of 500 items
// remove no item, yet the result reports 0 items, 1 blob and 23 bytes, which is the length of the
// stray string.
TEST_F(StoreTest, PruneAlwaysSweepsUnreferencedBlobs) {
    ingestText(QStringLiteral("kept"));
    const BlobDigest stray = blobs->store("left by a failed ingest");
    const PruneResult result = store->pruneSync({500, kBudget});
    EXPECT_EQ(result, (PruneResult{0, 1, 23}));
    EXPECT_FALSE(blobs->exists(stray));
    EXPECT_TRUE(blobs->exists(BlobDigest::hashing("kept")));
    EXPECT_EQ(store->liveDigestsSync(), QSet<QString>{BlobDigest::hashing("kept").hex});
}

// The same bytes as the first item's string and the second item's RTF share one digest and one
// blob file. Deleting the first item must leave that file for the second, and deleting the second
// removes both its blobs and every asset and search row.
TEST_F(StoreTest, SharedBlobsLiveUntilTheirLastItemGoes) {
    const QByteArray shared = "shared bytes";
    const int64_t first = store->ingestSync(snapshot({{pasteboardType::string, shared}})).itemId;
    const int64_t second =
        store
            ->ingestSync(snapshot({{pasteboardType::rtf, shared}, {pasteboardType::string, "own"}}))
            .itemId;
    const BlobDigest digest = BlobDigest::hashing(shared);
    store->deleteItemSync(first);
    EXPECT_TRUE(blobs->exists(digest));
    EXPECT_EQ(store->payloadSync(second).front().data, shared);
    store->deleteItemSync(second);
    EXPECT_FALSE(blobs->exists(digest));
    EXPECT_FALSE(blobs->exists(BlobDigest::hashing("own")));
    EXPECT_EQ(sql().integer(QStringLiteral("SELECT COUNT(*) FROM itemSearch")), 0);
    EXPECT_EQ(sql().integer(QStringLiteral("SELECT COUNT(*) FROM asset")), 0);
    store->deleteItemSync(4242); // nothing to delete is no failure
}

// The pinned and loose items share the HTML blob. Clearing with false must keep that shared file,
// because the pinned item still lists it, while the blobs only the loose and "gone" items used are
// removed.
TEST_F(StoreTest, ClearKeepsPinnedItemsAndTheirBlobs) {
    const int64_t pinned = store
                               ->ingestSync(snapshot({{pasteboardType::string, "pinned"},
                                                      {pasteboardType::html, "<i>both</i>"}}))
                               .itemId;
    store->setPinnedSync(true, pinned);
    store->ingestSync(
        snapshot({{pasteboardType::string, "loose"}, {pasteboardType::html, "<i>both</i>"}}));
    ingestText(QStringLiteral("gone"));

    store->deleteAllSync(false);
    EXPECT_EQ(ids(store->recentSync(10)), std::vector<int64_t>{pinned});
    EXPECT_EQ(store->payloadSync(pinned).size(), 2u);
    EXPECT_FALSE(blobs->exists(BlobDigest::hashing("loose")));
    EXPECT_FALSE(blobs->exists(BlobDigest::hashing("gone")));
    EXPECT_EQ(sql().integer(QStringLiteral("SELECT COUNT(*) FROM itemSearch")), 1);

    store->deleteAllSync(true);
    EXPECT_EQ(store->countSync(), 0);
    // After a full clear, the blob root holds no files or shard folders.
    EXPECT_TRUE(QDir(blobRoot()).isEmpty());
}
