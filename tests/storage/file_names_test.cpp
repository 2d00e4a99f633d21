/*
 * Checks how the history store treats clipboard file lists. A list's file names become the item's
 * preview, its file count and its search text, while the stored list stays unchanged. The first
 * two tests ingest snapshots through the store fixture. The last builds an early-release database
 * by hand, reopens it, and lets nameFileItemsSync name the file items it holds. Any item whose
 * list blob is missing is left as it was and retried on a later call.
 */
#include "core/item_texts.h"
#include "storage/first_version_schema.h"
#include "storage/store_fixture.h"
#include "storage/test_images.h"

#include <algorithm>

using namespace varnet;
using varnet::test::StoreTest;

namespace {

const QString kFiles = pasteboardType::fileURL;
const QString kPlain = pasteboardType::string;

// Compares by id only, so neither the order nor the other fields of the results matter.
bool found(const std::vector<HistoryItem>& items, int64_t id) {
    return std::any_of(items.begin(), items.end(),
                       [&](const HistoryItem& item) { return item.id == id; });
}

} // namespace

TEST_F(StoreTest, FileItemsAreListedAndFoundByTheirFilesNames) {
    // Each case pairs the assets offered with the expected preview and file count. A nullopt count
    // means the item is no file item at all, while 0 means a file list that named no file.
    const struct {
        const char* name;
        std::vector<PasteboardSnapshot::Asset> assets;
        std::optional<QString> preview;
        std::optional<int64_t> fileCount;
        QStringList queries; // each finds the item
    } cases[] = {
        {"a file manager offering the list alone (CRLF, a comment)",
         {{kFiles, "# from the file manager\r\n"
                   "file:///home/ann/Documents/Annual%20Report%202024.pdf\r\n"
                   "file:///home/ann/Documents/minutes.txt\r\n"
                   "file:///home/ann/Documents/budget.ods\r\n"}},
         "Annual Report 2024.pdf and 2 more",
         3,
         {"annual report", "minutes", "budget.ods"}},
        {"an owner offering the full paths as text too",
         {{kFiles, "file:///home/ann/Pictures/beach.jpg\r\nfile:///home/ann/Pictures/dune.jpg"},
          {kPlain, "/home/ann/Pictures/beach.jpg\n/home/ann/Pictures/dune.jpg\n"}},
         "beach.jpg and 1 more",
         2,
         {"dune", "pictures"}},
        {"one file with an image of it",
         {{kFiles, "file:///tmp/caf%C3%A9%20menu.png"},
          {pasteboardType::png, test::images::png(4, 4)}},
         "café menu.png",
         1,
         {"café"}},
        {"a list naming no file keeps the owner's text",
         {{kFiles, "# nothing here\r\n"}, {kPlain, "left as it was"}},
         "left as it was",
         0,
         {"left"}},
        {"text is no file item",
         {{kPlain, "file:///tmp/x.txt"}},
         "file:///tmp/x.txt",
         std::nullopt,
         {}},
    };
    // Together the cases fix the naming rules. Lines starting with # are skipped, and CRLF ends an
    // entry. Percent escapes are decoded, %20 to a space and %C3%A9 to é. The preview is the first
    // name plus "and N more". A plain-text asset becomes the preview only when the list names no
    // file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = store->ingestSync(snapshot(c.assets));
        ASSERT_EQ(result.kind, IngestResult::Kind::inserted);
        const HistoryItem stored = item(result.itemId);
        EXPECT_EQ(stored.previewText, c.preview);
        EXPECT_EQ(stored.fileCount, c.fileCount);
        for (const QString& query : c.queries)
            EXPECT_TRUE(found(store->searchSync(query, 10), result.itemId)) << query.toStdString();
        // The stored list itself is what it was: it goes back to the clipboard byte for byte.
        EXPECT_EQ(store->payloadSync(result.itemId).front(), c.assets.front());
    }
}

TEST_F(StoreTest, TenThousandFilesAreNamedCountedAndAllFound) {
    QByteArray list;
    // Builds 10,000 CRLF-terminated entries named page-0.tif through page-9999.tif.
    for (int i = 0; i < 10'000; ++i)
        list += "file:///srv/scans/page-" + QByteArray::number(i) + ".tif\r\n";
    const int64_t id = store->ingestSync(snapshot({{kFiles, list}})).itemId;
    const HistoryItem stored = item(id);
    // Only the first name is shown; the other 9999 are counted, not listed.
    EXPECT_EQ(stored.previewText, QStringLiteral("page-0.tif and 9999 more"));
    EXPECT_EQ(stored.fileCount, 10'000);
    EXPECT_EQ(itemTexts::rowDetail(stored, stored.createdAt), "10000 files · 0 seconds ago");
    // "page 9999" has to match the very last name in the list, so every entry must be indexed, not
    // just the first. With only one item stored, exactly its id comes back.
    EXPECT_EQ(ids(store->searchSync(QStringLiteral("page 9999"), 10)), (std::vector<int64_t>{id}));
}

TEST_F(StoreTest, FileItemsOfAnOlderHistoryAreNamedFromTheirStoredLists) {
    store.reset();
    QFile::remove(databasePath());
    const QByteArray report = "file:///home/ann/Documents/Annual%20Report%202024.pdf\r\n"
                              "file:///home/ann/Documents/minutes.txt\r\n"
                              "file:///home/ann/Documents/budget.ods\r\n";
    const QByteArray photos = "file:///home/ann/Pictures/beach.jpg\r\n"
                              "file:///home/ann/Pictures/dune.jpg\r\n";
    const QByteArray paths = "/home/ann/Pictures/beach.jpg\n/home/ann/Pictures/dune.jpg";
    const QByteArray lost = "file:///home/ann/lost.txt";
    const QString reportDigest = blobs->store(report).hex;
    const QString photosDigest = blobs->store(photos).hex;
    const QString pathsDigest = blobs->store(paths).hex;
    // hashing computes the digest without writing a blob, so item 3's asset points at content that
    // is not on disk.
    const QString lostDigest = BlobDigest::hashing(lost).hex; // never stored: its file is gone
    {
        // As an early release stored them: a list alone (no preview), a list with the owner's
        // paths as text (the paths as preview), a list whose blob is gone, and a text.
        DatabaseConnection db(databasePath());
        test::createFirstVersionSchema(db);
        // Each row fills the first schema's eleven columns in order. Item 2's preview is bound to
        // the plain paths, the way an early release titled it.
        db.execute(
            QStringLiteral(
                "INSERT INTO item VALUES "
                "(1, 'h1', '2024-01-02 03:04:05.000', NULL, 'public.file-url', 'file', NULL, NULL, "
                "NULL, NULL, 162), "
                "(2, 'h2', '2024-01-02 03:04:06.000', NULL, 'public.file-url', 'file', ?, NULL, "
                "NULL, NULL, 150), "
                "(3, 'h3', '2024-01-02 03:04:07.000', NULL, 'public.file-url', 'file', NULL, NULL, "
                "NULL, NULL, 25), "
                "(4, 'h4', '2024-01-02 03:04:08.000', NULL, 'public.utf8-plain-text', 'text', "
                "'hello', NULL, NULL, NULL, 5)"),
            {QString::fromUtf8(paths)});
        // Item 1 has only its list, and item 2 has its list plus the paths as text at ordinal 1.
        // Item 3 has a list whose digest has no blob behind it.
        db.execute(
            QStringLiteral("INSERT INTO asset (itemId, ordinal, type, digest, byteCount) "
                           "VALUES (1, 0, ?, ?, 162), (2, 0, ?, ?, 80), (2, 1, ?, ?, 70), "
                           "(3, 0, ?, ?, 25)"),
            {kFiles, reportDigest, kFiles, photosDigest, kPlain, pathsDigest, kFiles, lostDigest});
        db.execute(QStringLiteral("INSERT INTO itemSearch (previewText, ocrText, itemId) VALUES "
                                  "(NULL, NULL, 1), (?, NULL, 2), (NULL, NULL, 3), "
                                  "('hello', NULL, 4)"),
                   {QString::fromUtf8(paths)});
    }
    reopen();
    EXPECT_EQ(item(1).fileCount, std::nullopt) << "not named before the lists are read";
    EXPECT_TRUE(store->searchSync(QStringLiteral("minutes"), 10).empty());

    // Items 1 and 2 are named. Item 3's blob cannot be read and item 4 is text, so the count is 2.
    EXPECT_EQ(store->nameFileItemsSync(), 2);
    const HistoryItem named = item(1);
    EXPECT_EQ(named.previewText, QStringLiteral("Annual Report 2024.pdf and 2 more"));
    EXPECT_EQ(named.fileCount, 3);
    EXPECT_EQ(itemTexts::rowTitle(named), QStringLiteral("Annual Report 2024.pdf and 2 more"));
    EXPECT_EQ(itemTexts::cardTitle(named), QStringLiteral("Annual Report 2024.pdf and 2 more"));
    // The names, not a row of absolute paths, title an item whose owner offered the paths.
    EXPECT_EQ(item(2).previewText, QStringLiteral("beach.jpg and 1 more"));
    EXPECT_EQ(item(2).fileCount, 2);
    EXPECT_EQ(ids(store->searchSync(QStringLiteral("minutes"), 10)), (std::vector<int64_t>{1}));
    EXPECT_EQ(ids(store->searchSync(QStringLiteral("dune"), 10)), (std::vector<int64_t>{2}));
    EXPECT_EQ(ids(store->searchSync(QStringLiteral("pictures"), 10)), (std::vector<int64_t>{2}));
    // An item whose list cannot be read keeps what it had and is tried again next time.
    EXPECT_EQ(item(3).previewText, std::nullopt);
    EXPECT_EQ(item(3).fileCount, std::nullopt);
    EXPECT_EQ(item(4).previewText, QStringLiteral("hello"));
    EXPECT_EQ(item(4).fileCount, std::nullopt);

    // Once named, an item is not named again.
    EXPECT_EQ(store->nameFileItemsSync(), 0);
    // Storing the missing content lets the retry read item 3's list. The list names one file, so
    // no "and N more" follows.
    blobs->store(lost);
    EXPECT_EQ(store->nameFileItemsSync(), 1);
    EXPECT_EQ(item(3).previewText, QStringLiteral("lost.txt"));
}
