/*
 * Tests historySalvage::prepare, which is given the database path and the blob store while no
 * store is open, and which returns an Outcome whose state is healthy, recovered or unwritable. A
 * fixture subclass fills the history and closes it so that every page sits in the main file; the
 * tests then damage that file byte by byte. When the state is recovered, the damaged file is kept
 * unchanged in the same folder, and a fresh database holds whatever could be read. Items whose
 * rows were lost are rebuilt from their asset rows, search rows and blobs, with creation times
 * taken from the blob files' modification times.
 */
#include "storage/history_salvage.h"
#include "storage/store_fixture.h"
#include "storage/test_images.h"

#include <QDir>
#include <QFile>
#include <map>

using namespace varnet;
using varnet::test::StoreTest;
using State = historySalvage::Outcome::State;

namespace {

// Returns empty bytes when the file cannot be opened, so a missing file fails the comparisons that
// follow instead of throwing.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class HistorySalvageTest : public StoreTest {
protected:
    // A history of a few hundred pages, closed so that everything is in the main file.
    void fillAndClose(int items) {
        // Each text is about 300 characters, with a letter that cycles every 26 items, spread over
        // several pages. Timestamps are i − items seconds from now, so item 0 is the oldest.
        for (int i = 0; i < items; ++i)
            ingestText(QStringLiteral("note %1 ").arg(i) + QString(300, QLatin1Char('a' + i % 26)),
                       QDateTime::currentDateTimeUtc().addSecs(i - items));
        // Destroying the store closes its connection, and the check that follows confirms that no
        // write-ahead log is left, so byte edits to the main file reach all the data.
        store.reset();
        ASSERT_FALSE(QFile::exists(databasePath() + QStringLiteral("-wal")));
    }
};

// A sound file must come through prepare with all 20 items. A path with no file at all also counts
// as healthy.
TEST_F(HistorySalvageTest, SoundHistoryIsLeftAsItIs) {
    fillAndClose(20);
    const auto outcome = historySalvage::prepare(databasePath(), *blobs);
    EXPECT_EQ(outcome.state, State::healthy);
    reopen();
    EXPECT_EQ(store->countSync(), 20);
    EXPECT_EQ(historySalvage::prepare(path(QStringLiteral("missing.sqlite")), *blobs).state,
              State::healthy);
}

TEST_F(HistorySalvageTest, DamagedHistoryIsSetAsideUntouchedAndWhatCanBeReadIsKept) {
    fillAndClose(400);
    // Pages in the middle of the file overwritten, as a failing disk or a stray write would.
    QByteArray bytes = readAll(databasePath());
    // The damage loop assumes 4096-byte pages. More than 40 pages guarantees that the three
    // overwritten pages lie in the middle, well away from the header page.
    const qsizetype page = 4096;
    const qsizetype pages = bytes.size() / page;
    ASSERT_GT(pages, 40);
    // Overwrites three whole pages starting at the middle page with a byte pattern that varies
    // with the offset.
    for (qsizetype at = (pages / 2) * page; at < (pages / 2 + 3) * page; ++at)
        bytes[at] = char(0x5a ^ (at & 0x3f));
    writeAll(databasePath(), bytes);

    const auto outcome = historySalvage::prepare(databasePath(), *blobs);
    ASSERT_EQ(outcome.state, State::recovered) << outcome.reason.toStdString();
    EXPECT_FALSE(outcome.reason.isEmpty());
    EXPECT_EQ(QFileInfo(outcome.damagedCopy).dir(), QFileInfo(databasePath()).dir());
    // The copy set aside must hold exactly the damaged bytes, not a partly repaired file.
    EXPECT_EQ(readAll(outcome.damagedCopy), bytes) << "the damaged file was changed";
    EXPECT_GT(outcome.itemsRecovered, 0);
    EXPECT_LE(outcome.itemsRecovered, 400);

    // The fresh history holds what was recovered, is sound, and takes new copies.
    reopen();
    EXPECT_EQ(store->countSync(), outcome.itemsRecovered);
    const int64_t fresh = ingestText(QStringLiteral("after the damage"));
    EXPECT_EQ(ids(store->searchSync(QStringLiteral("after the"), 10)), std::vector<int64_t>{fresh});
    EXPECT_EQ(sql().text(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    store.reset();
    // Once the store is closed, the rebuilt file must pass prepare as healthy.
    EXPECT_EQ(historySalvage::prepare(databasePath(), *blobs).state, State::healthy);
}

TEST_F(HistorySalvageTest, HistoryThatCannotBeWrittenIsReportedAndLeftInPlace) {
    fillAndClose(5);
    const QByteArray before = readAll(databasePath());
    // The log cannot be created where it belongs: no write can be committed.
    ASSERT_TRUE(QDir().mkpath(databasePath() + QStringLiteral("-wal")));

    const auto outcome = historySalvage::prepare(databasePath(), *blobs);
    EXPECT_EQ(outcome.state, State::unwritable);
    EXPECT_FALSE(outcome.reason.isEmpty());
    EXPECT_EQ(readAll(databasePath()), before);
}

// Five items are ingested: plain text, HTML with text, a 64×48 PNG, one whose blob will be
// deleted, and one whose blob will be cut one byte short.
TEST_F(HistorySalvageTest, ItemsWhoseRowsAreLostAreRebuiltFromTheirRepresentations) {
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-3);
    const int64_t plain = ingestText(QStringLiteral("  the first note\n"), start);
    const int64_t rich = store
                             ->ingestSync(snapshot({{pasteboardType::html, "<b>bold words</b>"},
                                                    {pasteboardType::string, "bold words"}},
                                                   start.addSecs(60)))
                             .itemId;
    const int64_t picture =
        store
            ->ingestSync(
                snapshot({{pasteboardType::png, test::images::png(64, 48)}}, start.addSecs(120)))
            .itemId;
    const int64_t noBlob = ingestText(QStringLiteral("its blob is gone"), start.addSecs(180));
    const int64_t shortBlob =
        ingestText(QStringLiteral("its blob was cut short"), start.addSecs(240));
    std::map<int64_t, HistoryItem> before;
    for (const HistoryItem& item : store->recentSync(100))
        before[*item.id] = item;

    // The blobs' own dates are all that is left of when each copy was made.
    std::map<int64_t, QDateTime> written;
    for (const auto& [id, item] : before) {
        // The times grow with the id, so the rebuilt recency order follows the ids. The 250 ms
        // part checks that fractions of a second survive into createdAt.
        written[id] = start.addSecs(id * 1000).addMSecs(250);
        for (const HistoryAsset& asset : store->assetsSync(id)) {
            QFile blob(blobs->url(*BlobDigest::fromHex(asset.digest)));
            ASSERT_TRUE(blob.open(QIODevice::ReadWrite));
            if (id == shortBlob)
                ASSERT_TRUE(blob.resize(asset.byteCount - 1));
            ASSERT_TRUE(blob.setFileTime(written[id], QFileDevice::FileModificationTime));
        }
    }
    ASSERT_TRUE(
        QFile::remove(blobs->url(*BlobDigest::fromHex(store->assetsSync(noBlob)[0].digest))));
    // Passing 0 ingests nothing and only closes the store.
    fillAndClose(0);
    int64_t itemTablePage = 0, pageSize = 0;
    {
        // The scoped block closes this connection before the file's bytes are edited.
        DatabaseConnection db(databasePath());
        itemTablePage = *db.integer(QStringLiteral(
            "SELECT rootpage FROM sqlite_schema WHERE type = 'table' AND name = 'item'"));
        pageSize = *db.integer(QStringLiteral("PRAGMA page_size"));
    }

    // The item table's only page overwritten: every item row is lost, the asset rows, the
    // full-text rows and the blobs are not.
    QByteArray bytes = readAll(databasePath());
    ASSERT_GE(bytes.size(), itemTablePage * pageSize);
    // Root pages are numbered from 1, so page n spans bytes (n − 1) × size up to n × size.
    for (qsizetype at = (itemTablePage - 1) * pageSize; at < itemTablePage * pageSize; ++at)
        bytes[at] = char(0xa5 ^ (at & 0x1f));
    writeAll(databasePath(), bytes);

    const auto outcome = historySalvage::prepare(databasePath(), *blobs);
    ASSERT_EQ(outcome.state, State::recovered) << outcome.reason.toStdString();
    // Only three items come back: the one with a missing blob and the one with a short blob are
    // not rebuilt.
    EXPECT_EQ(outcome.itemsRecovered, 3);
    EXPECT_EQ(readAll(outcome.damagedCopy), bytes) << "the damaged file was changed";

    reopen();
    // Newest first, in the order of their blob times.
    std::vector<int64_t> expectedOrder{picture, rich, plain};
    EXPECT_EQ(ids(store->recentSync(100)), expectedOrder)
        << "in the order their blobs were written";
    for (const int64_t id : expectedOrder) {
        SCOPED_TRACE(id);
        const HistoryItem& was = before[id];
        const HistoryItem now = item(id);
        EXPECT_EQ(now.contentHash, was.contentHash);
        EXPECT_EQ(now.primaryType, was.primaryType);
        EXPECT_EQ(now.kind, was.kind);
        EXPECT_EQ(now.totalBytes, was.totalBytes);
        // The creation time comes from the blob's modification time, to the millisecond.
        EXPECT_EQ(now.createdAt, written[id]);
        EXPECT_FALSE(now.pinnedAt);
        // The search row survived with the assets, and the bytes paste as they were.
        EXPECT_EQ(store->assetsSync(id).size(), store->payloadSync(id).size());
        EXPECT_FALSE(store->payloadSync(id).empty());
    }
    // The preview is rebuilt from the text representation and trimmed as at first ingest.
    EXPECT_EQ(item(plain).previewText, QStringLiteral("the first note"));
    EXPECT_EQ(item(rich).previewText, QStringLiteral("bold words"));
    EXPECT_EQ(item(rich).ocrState, OCRState::none);
    // An image loses its title and thumbnail with its row, and is recognised again.
    EXPECT_FALSE(item(picture).previewText);
    EXPECT_EQ(item(picture).ocrState, OCRState::pending);
    EXPECT_EQ(ids(store->searchSync(QStringLiteral("first note"), 10)),
              std::vector<int64_t>{plain});
    // The same content copied again is the same item.
    EXPECT_EQ(store->ingestSync(text(QStringLiteral("  the first note\n"))),
              IngestResult::deduplicated(plain));
    EXPECT_EQ(sql().text(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

} // namespace
