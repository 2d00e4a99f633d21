/*
 * Checks listDiff, which turns one ordered list of keys into another through remove, move and
 * insert steps over row ranges, and HistoryItemsModel, which applies a new item list to a Qt
 * model. One table of diff cases drives both. The diff test counts the steps and replays them with
 * listDiff::apply, and the model test expects one rowsRemoved, rowsMoved or rowsInserted signal
 * per step and no reset. QAbstractItemModelTester watches the model throughout, so every sequence
 * of signals must keep the model consistent.
 */
#include "ui/panel/history_items_model.h"

#include "platform/headless/memory_pasteboard.h"
#include "storage/blob_store.h"
#include "storage/history_store.h"
#include "support/temp_home.h"
#include "ui/panel/history_feed.h"
#include "ui/panel/list_diff.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace varnet {
namespace {

// Each letter one row: "abc" is the list a, b, c.
std::vector<QString> rows(const char* letters) {
    std::vector<QString> keys;
    for (const char* c = letters; *c; ++c)
        keys.push_back(QString(QChar::fromLatin1(*c)));
    return keys;
}

// Steps counted by kind; one step can cover a run of adjacent rows, so a run deleted together
// counts as one removal.
struct StepCounts {
    int removes = 0;
    int moves = 0;
    int inserts = 0;
    bool operator==(const StepCounts&) const = default;
};

StepCounts count(const std::vector<ListStep>& steps) {
    StepCounts counts;
    for (const ListStep& step : steps) {
        switch (step.kind) {
        case ListStep::Kind::remove:
            ++counts.removes;
            break;
        case ListStep::Kind::move:
            ++counts.moves;
            break;
        case ListStep::Kind::insert:
            ++counts.inserts;
            break;
        }
    }
    return counts;
}

struct DiffCase {
    const char* name;
    const char* before;
    const char* after;
    StepCounts expected;
};

// The expected counts are runs, not rows. abcdef to af removes bcde in one step, while bdf needs
// three separate removals. abcd reversed needs three moves, and Xabcd from abcde removes e and
// inserts X.
const DiffCase kDiffCases[] = {
    {"unchanged", "abcde", "abcde", {0, 0, 0}},
    {"a new copy on top", "abcde", "Xabcde", {0, 0, 1}},
    {"a copy made again comes to the top", "abcde", "dabce", {0, 1, 0}},
    {"unpinned, it sinks below two others", "abcde", "bcade", {0, 1, 0}},
    {"one deleted in the middle", "abcde", "abde", {1, 0, 0}},
    {"a run deleted together", "abcdef", "af", {1, 0, 0}},
    {"deletions apart", "abcdef", "bdf", {3, 0, 0}},
    {"the limit prunes the oldest as a copy arrives", "abcde", "Xabcd", {1, 0, 1}},
    {"two new copies apart", "abc", "XaYbc", {0, 0, 2}},
    {"removed, reordered and new at once", "abcdef", "Zcbfe", {2, 2, 1}},
    {"reversed", "abcd", "dcba", {0, 3, 0}},
    {"from nothing", "", "abc", {0, 0, 1}},
    {"to nothing", "abc", "", {1, 0, 0}},
};

TEST(ListDiff, StepsTurnTheOldListIntoTheNewWithTheFewestRowsTouched) {
    for (const DiffCase& c : kDiffCases) {
        SCOPED_TRACE(c.name);
        const std::vector<ListStep> steps = listDiff::steps(rows(c.before), rows(c.after));
        // Replaying the steps on the old list must give the new list exactly, which checks the
        // steps' positions and not just their counts.
        EXPECT_EQ(listDiff::apply(rows(c.before), steps, rows(c.after)), rows(c.after));
        const StepCounts counts = count(steps);
        EXPECT_EQ(counts.removes, c.expected.removes);
        EXPECT_EQ(counts.moves, c.expected.moves);
        EXPECT_EQ(counts.inserts, c.expected.inserts);
    }
}

// Seed 21 makes the 300 random rounds the same on every run. Each round drops about a quarter of
// the old rows, swaps a few survivors and inserts up to four new keys. The replayed steps must
// then rebuild the new list, and no step's first may exceed its last.
TEST(ListDiff, AnyShuffleWithArrivalsAndDeparturesComesOutRight) {
    QRandomGenerator random(21);
    for (int round = 0; round < 300; ++round) {
        std::vector<QString> before;
        std::vector<QString> after;
        for (int i = 0; i < int(random.bounded(40)); ++i)
            before.push_back(QString::number(i));
        // Keep some old rows, shuffled a little, and add new ones anywhere.
        for (const QString& key : before)
            if (random.bounded(4) != 0)
                after.push_back(key);
        for (int swaps = int(random.bounded(4)); swaps > 0 && after.size() > 1; --swaps)
            std::swap(after[random.bounded(int(after.size()))],
                      after[random.bounded(int(after.size()))]);
        for (int added = int(random.bounded(5)); added > 0; --added)
            after.insert(after.begin() + random.bounded(int(after.size()) + 1),
                         QStringLiteral("new %1").arg(added));
        const std::vector<ListStep> steps = listDiff::steps(before, after);
        ASSERT_EQ(listDiff::apply(before, steps, after), after) << "round " << round;
        for (const ListStep& step : steps)
            EXPECT_LE(step.first, step.last);
    }
}

// The model over a feed with an empty history, given its lists directly.
class HistoryItemsModelTest : public ::testing::Test {
protected:
    // The feed starts over an empty history, so only setItems gives the model rows; the tester is
    // built last, after the model it watches.
    HistoryItemsModelTest()
        : blobs(home.dataHome() + "/blobs"), store(home.dataHome() + "/history.sqlite", blobs),
          feed(store, blobs, pasteboard), model(feed), tester(&model) {}

    // The letter's code serves as the id and the letter repeated 64 times as the content hash, so
    // every letter gives a distinct id and hash.
    static std::vector<HistoryItem> items(const char* letters) {
        std::vector<HistoryItem> list;
        for (const char* c = letters; *c; ++c) {
            HistoryItem item;
            item.id = *c;
            item.contentHash = QString(QChar::fromLatin1(*c)).repeated(64);
            item.kind = ItemKind::text;
            item.primaryType = QStringLiteral("public.utf8-plain-text");
            item.previewText = QStringLiteral("text %1").arg(QChar::fromLatin1(*c));
            list.push_back(item);
        }
        return list;
    }
    // Reads back each row's content hash in order, so the model's order can be compared with the
    // list it was given.
    std::vector<QString> shown() const {
        std::vector<QString> hashes;
        for (int row = 0; row < model.rowCount(); ++row)
            hashes.push_back(
                model.data(model.index(row), HistoryItemsModel::contentHashRole).toString());
        return hashes;
    }
    static std::vector<QString> hashes(const std::vector<HistoryItem>& list) {
        std::vector<QString> result;
        for (const HistoryItem& item : list)
            result.push_back(item.contentHash);
        return result;
    }

    test::TempHome home;
    BlobStore blobs;
    HistoryStore store;
    MemoryPasteboard pasteboard;
    HistoryFeed feed;
    HistoryItemsModel model;
    QAbstractItemModelTester tester;
};

// Going from each case's before list to its after list must emit exactly the counted step signals
// and no reset, and leave the rows in the new order.
TEST_F(HistoryItemsModelTest, FollowsEveryChangeRowByRowWithoutAReset) {
    for (const DiffCase& c : kDiffCases) {
        SCOPED_TRACE(c.name);
        model.setItems(items(c.before));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.setItems(items(c.after));
        EXPECT_EQ(resets.count(), 0);
        EXPECT_EQ(removed.count(), c.expected.removes);
        EXPECT_EQ(moved.count(), c.expected.moves);
        EXPECT_EQ(inserted.count(), c.expected.inserts);
        EXPECT_EQ(shown(), hashes(items(c.after)));
    }
}

// Only the third row's text changed, so one dataChanged spans row 2 alone and nothing moves.
// Rotating by three then brings the pinned d to the top in one move, and its new row reports the
// pin.
TEST_F(HistoryItemsModelTest, ANewTitleOrPinChangesOnlyItsOwnRow) {
    model.setItems(items("abcd"));
    std::vector<HistoryItem> next = items("abcd");
    next[2].previewText = QStringLiteral("Invoice 2024"); // recognised text titles an image
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    model.setItems(next);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 2);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 2);
    EXPECT_EQ(model.data(model.index(2), HistoryItemsModel::primaryTextRole).toString(),
              QStringLiteral("Invoice 2024"));
    EXPECT_EQ(moved.count(), 0);

    // Pinned, it moves to the top and shows its pin there.
    std::vector<HistoryItem> pinned = next;
    pinned[3].pinnedAt = QDateTime::currentDateTimeUtc();
    std::rotate(pinned.begin(), pinned.begin() + 3, pinned.end());
    model.setItems(pinned);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_TRUE(model.data(model.index(0), HistoryItemsModel::isPinnedRole).toBool());
    EXPECT_EQ(shown(), hashes(pinned));
}

// Keeping every third of 300 rows would take 100 separate removals, one for each gap of two rows,
// so the model resets once instead and emits no removals.
TEST_F(HistoryItemsModelTest, ASearchThatKeepsRowsScatteredIsOneReset) {
    std::vector<HistoryItem> all;
    std::vector<HistoryItem> everyThird;
    for (int i = 0; i < 300; ++i) {
        HistoryItem item;
        item.id = i;
        item.contentHash = QStringLiteral("%1").arg(i, 64, 10, QChar(u'0'));
        all.push_back(item);
        if (i % 3 == 0)
            everyThird.push_back(item);
    }
    model.setItems(all);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    model.setItems(everyThird);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(shown(), hashes(everyThird));

    // Back to everything: two hundred arrivals in a hundred places, again one reset.
    model.setItems(all);
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(shown(), hashes(all));
}

} // namespace
} // namespace varnet
