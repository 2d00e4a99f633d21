/*
 * Checks the history database's schema and migrations through the store fixture. A new file gets
 * every migration and the exact columns, indexes and search table, and a first-release file is
 * upgraded in place. Older search rows are rekeyed and the totals recounted. Rows the store cannot
 * decode must make queries throw, and stored dates must match one exact format. A file that is not
 * SQLite, or that lists a migration this build does not know, is refused without its bytes
 * changing.
 */
#include "storage/first_version_schema.h"
#include "storage/history_salvage.h"
#include "storage/migrator.h"
#include "storage/store_fixture.h"

#include <filesystem>

using namespace varnet;
using varnet::test::StoreTest;

namespace {

// These are all migration identifiers in the order the ledger must list them; a new file and an
// upgraded first-release file must both end with exactly this list.
const std::vector<QString> kAllMigrations = {QStringLiteral("v1-history"),
                                             QStringLiteral("v2-ocr"),
                                             QStringLiteral("v3-reocr-pinned-languages"),
                                             QStringLiteral("v4-reocr-titles"),
                                             QStringLiteral("v5-pins"),
                                             QStringLiteral("v6-long-histories"),
                                             QStringLiteral("v7-file-names")};

QStringList columns(DatabaseConnection& db, const QString& table) {
    QStringList names;
    Statement rows = db.prepare(QStringLiteral("SELECT name, type, \"notnull\", dflt_value "
                                               "FROM pragma_table_info(?) ORDER BY cid"),
                                {table});
    while (rows.next())
        names.append(QStringLiteral("%1 %2%3%4")
                         .arg(rows.text(0), rows.text(1),
                              rows.integer(2) ? QStringLiteral(" NOT NULL") : QString(),
                              rows.isNull(3) ? QString() : QStringLiteral(" = ") + rows.text(3)));
    return names;
}

} // namespace

TEST_F(StoreTest, NewFileGetsTheWholeSchema) {
    DatabaseConnection& db = sql();
    EXPECT_EQ(migrator::applied(db), kAllMigrations);
    EXPECT_EQ(
        columns(db, QStringLiteral("item")),
        (QStringList{"id INTEGER", "contentHash TEXT NOT NULL", "createdAt DATETIME NOT NULL",
                     "sourceBundleID TEXT", "primaryType TEXT NOT NULL", "kind TEXT NOT NULL",
                     "previewText TEXT", "thumbnailDigest TEXT", "pixelWidth INTEGER",
                     "pixelHeight INTEGER", "totalBytes INTEGER NOT NULL",
                     "ocrState INTEGER NOT NULL = 2", "pinnedAt DATETIME", "fileCount INTEGER"}));
    EXPECT_EQ(
        columns(db, QStringLiteral("asset")),
        (QStringList{"id INTEGER", "itemId INTEGER NOT NULL", "ordinal INTEGER NOT NULL",
                     "type TEXT NOT NULL", "digest TEXT NOT NULL", "byteCount INTEGER NOT NULL"}));
    // Only indexes with SQL text are listed, which leaves out those SQLite creates itself for
    // UNIQUE and PRIMARY KEY. Sorting by name keeps the joined string stable.
    EXPECT_EQ(db.text(QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM "
                                     "sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                                     "ORDER BY name)")),
              QStringLiteral("asset_on_digest,asset_on_itemId,item_on_createdAt,item_on_pinnedAt"));
    EXPECT_TRUE(db.text(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'itemSearch'"))
                    ->contains(QStringLiteral("itemId UNINDEXED, tokenize='unicode61'")));

    namespace fs = std::filesystem;
    // Masking with perms::all keeps only the permission bits; the file must be readable and
    // writable by its owner and by nobody else.
    EXPECT_EQ(fs::status(databasePath().toStdString()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // Reopening applies nothing again and keeps the data.
    const int64_t id = ingestText(QStringLiteral("kept"));
    reopen();
    EXPECT_EQ(migrator::applied(sql()), kAllMigrations);
    EXPECT_EQ(item(id).previewText, QStringLiteral("kept"));
}

TEST_F(StoreTest, ConstraintsHoldOnTheStoredRows) {
    const int64_t first = ingestText(QStringLiteral("first"));
    const int64_t second = ingestText(QStringLiteral("second"));
    DatabaseConnection& db = sql();
    // Same content hash twice is refused.
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO item (contentHash, createdAt, primaryType, "
                                           "kind, totalBytes) SELECT contentHash, createdAt, "
                                           "primaryType, kind, totalBytes FROM item WHERE id = ?"),
                            {first}),
                 Error);
    // Deleting an item deletes its assets; ids are never reused.
    db.execute(QStringLiteral("DELETE FROM item WHERE id = ?"), {second});
    EXPECT_EQ(db.integer(QStringLiteral("SELECT COUNT(*) FROM asset WHERE itemId = ?"), {second}),
              0);
    // The new id must exceed the deleted second one. AUTOINCREMENT ensures this even when the
    // largest id was the one freed.
    EXPECT_GT(ingestText(QStringLiteral("third")), second);
}

TEST_F(StoreTest, MigratesAFileWithOnlyTheFirstVersion) {
    store.reset();
    QFile::remove(databasePath());
    {
        // The first schema as an early release wrote it, with a text item and an image item.
        DatabaseConnection db(databasePath());
        test::createFirstVersionSchema(db);
        test::insertFirstVersionItems(db);
    }
    reopen();
    DatabaseConnection& db = sql();
    EXPECT_EQ(migrator::applied(db), kAllMigrations);
    const HistoryItem text = item(1);
    const HistoryItem image = item(2);
    EXPECT_EQ(text.ocrState, OCRState::none);
    EXPECT_EQ(text.previewText, QStringLiteral("hello"));
    // The image is marked pending, and its first-release preview "Receipt" and its ocrText are
    // cleared. The text item keeps its preview and gets no OCR.
    EXPECT_EQ(image.ocrState, OCRState::pending);
    EXPECT_EQ(image.previewText, std::nullopt);
    EXPECT_EQ(searchText(2, "ocrText"), std::nullopt);
    EXPECT_EQ(searchText(1, "previewText"), QStringLiteral("hello"));
    EXPECT_FALSE(text.pinnedAt || image.pinnedAt);
    // The stored ".006" must decode to 6 milliseconds, read as UTC.
    EXPECT_EQ(text.createdAt, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6), Qt::UTC));
}

TEST_F(StoreTest, OlderSearchRowsAreKeyedByTheirItemAndTotalsCounted) {
    store.reset();
    QFile::remove(databasePath());
    {
        // Search rows whose rowids drifted from their items' ids, as deletions of the newest
        // item left them, plus a row of a deleted item and a second row for one item.
        DatabaseConnection db(databasePath());
        test::createFirstVersionSchema(db);
        db.execute(QStringLiteral(
            "INSERT INTO item VALUES (3, 'h3', '2024-01-02 03:04:05.000', NULL, "
            "'public.utf8-plain-text', 'text', 'alpha one', NULL, NULL, NULL, 9), "
            "(7, 'h7', '2024-01-02 03:04:07.000', NULL, 'public.utf8-plain-text', 'text', "
            "'beta two', NULL, NULL, NULL, 8), "
            "(9, 'h9', '2024-01-02 03:04:06.000', NULL, 'public.utf8-plain-text', 'text', "
            "'alpha three', NULL, NULL, NULL, 11)"));
        db.execute(QStringLiteral(
            "INSERT INTO itemSearch (rowid, previewText, ocrText, itemId) VALUES "
            "(1, 'alpha one', NULL, 3), (2, 'gone', NULL, 5), (3, 'beta two', NULL, 7), "
            "(4, 'stale', NULL, 9), (5, 'alpha three', NULL, 9)"));
    }
    reopen();
    DatabaseConnection& db = sql();
    // Each search row must end with rowid equal to its itemId. The row of deleted item 5 is gone,
    // and of item 9's two rows only the second, "alpha three", remains.
    EXPECT_EQ(db.text(QStringLiteral("SELECT group_concat(row, ',') FROM (SELECT rowid || ':' || "
                                     "itemId || ':' || previewText AS row FROM itemSearch "
                                     "ORDER BY rowid)")),
              QStringLiteral("3:3:alpha one,7:7:beta two,9:9:alpha three"));
    // "al" matches items 3 and 9 but not 7. Item 9 comes first because its time, 03:04:06, is
    // later than item 3's.
    EXPECT_EQ(ids(store->searchSync(QStringLiteral("al"), 10)), (std::vector<int64_t>{9, 3}));
    EXPECT_TRUE(store->searchSync(QStringLiteral("stale"), 10).empty());
    EXPECT_EQ(store->countSync(), 3);
    // The total is 9 + 8 + 11, the byte counts of the three items.
    EXPECT_EQ(store->totalBytesSync(), 28);

    // The totals follow every later change.
    const int64_t added = ingestText(QStringLiteral("alpha four"));
    EXPECT_EQ(ids(store->searchSync(QStringLiteral("alpha"), 10)),
              (std::vector<int64_t>{added, 9, 3}));
    store->deleteItemSync(7);
    db.execute(QStringLiteral("UPDATE item SET totalBytes = 100 WHERE id = 3"));
    EXPECT_EQ(store->countSync(), 3);
    // The new "alpha four" adds 10 bytes and deleting item 7 removes its 8. Item 3 is set to 100
    // with plain SQL, giving 100 + 11 + 10 over three items. So the totals follow even an update
    // made outside the store.
    EXPECT_EQ(store->totalBytesSync(), 100 + 11 + 10);
    store->deleteAllSync(true);
    EXPECT_EQ(store->countSync(), 0);
    EXPECT_EQ(store->totalBytesSync(), 0);
}

TEST_F(StoreTest, RowThatDoesNotDecodeFailsTheQuery) {
    const int64_t id = ingestText(QStringLiteral("fine"));
    ingestText(QStringLiteral("also fine"));
    // Each change writes a value the decoder must refuse: an unknown kind, an ocrState of 7 or of
    // text, a textual width, or a fractional byte count.
    const char* broken[] = {"kind = 'sound'", "ocrState = 7", "ocrState = 'done'",
                            "pixelWidth = 'wide'", "totalBytes = 2.5"};
    for (const char* change : broken) {
        sql().execute(QStringLiteral("UPDATE item SET %1 WHERE id = ?").arg(QLatin1String(change)),
                      {id});
        EXPECT_THROW(store->recentSync(10), Error) << change;
        // Restores a decodable row before the next change, so each failure is caused by one broken
        // value alone.
        sql().execute(QStringLiteral("UPDATE item SET kind = 'text', ocrState = 2, pixelWidth = "
                                     "NULL, totalBytes = 4 WHERE id = ?"),
                      {id});
        EXPECT_EQ(store->recentSync(10).size(), 2u) << change;
    }
}

TEST(HistoryStoreOpen, FailsClearlyWithoutOverwriting) {
    QTemporaryDir dir;
    BlobStore blobs(dir.filePath(QStringLiteral("blobs")));
    const QString junk = dir.filePath(QStringLiteral("history.sqlite"));
    {
        QFile file(junk);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("definitely not SQLite, but someone's data");
    }
    EXPECT_THROW(HistoryStore(junk, blobs), Error);
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("definitely not SQLite, but someone's data"));
}

TEST_F(StoreTest, HistoryFromANewerVersionIsNeitherOpenedForWritingNorTriedByTheSalvage) {
    ingestText(QStringLiteral("written here"));
    store.reset();
    {
        DatabaseConnection db(databasePath());
        // An identifier this build does not know marks the file as written by a newer version.
        db.execute(QStringLiteral("INSERT INTO appliedMigration (identifier) VALUES (?)"),
                   {QStringLiteral("v99-from-the-future")});
    }
    const auto bytes = [&] {
        QFile file(databasePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    ASSERT_FALSE(before.isEmpty());

    // The salvage must report the file healthy rather than trying to recover it.
    EXPECT_EQ(historySalvage::prepare(databasePath(), *blobs).state,
              historySalvage::Outcome::State::healthy);
    try {
        HistoryStore opened(databasePath(), *blobs);
        ADD_FAILURE() << "a newer version's history was opened for writing";
    } catch (const Error& error) {
        EXPECT_EQ(error.description(),
                  QStringLiteral("The history was written by a newer version of Varnet."));
    }
    // Neither the salvage check nor the refused open may change the file or leave a write-ahead
    // log beside it.
    EXPECT_EQ(bytes(), before);
    EXPECT_FALSE(QFile::exists(databasePath() + QStringLiteral("-wal")));
}

TEST_F(StoreTest, StoredDatesDecodeExactly) {
    const int64_t id = ingestText(QStringLiteral("dated"));
    struct Case {
        const char* stored;
        std::optional<QDateTime> expected;
    };
    // Only the exact form "yyyy-MM-dd HH:mm:ss.zzz" of a real date decodes. 2023-02-29 does not
    // exist, and a T separator or free text must make the query throw.
    const Case cases[] = {
        {"2024-02-29 23:59:59.999", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999), Qt::UTC)},
        {"1999-12-31 00:00:00.000", QDateTime(QDate(1999, 12, 31), QTime(0, 0), Qt::UTC)},
        {"2023-02-29 10:00:00.000", std::nullopt},
        {"2024-01-01T10:00:00.000", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const Case& c : cases) {
        sql().execute(QStringLiteral("UPDATE item SET createdAt = ? WHERE id = ?"),
                      {QString::fromLatin1(c.stored), id});
        if (c.expected)
            EXPECT_EQ(item(id).createdAt, *c.expected) << c.stored;
        else
            EXPECT_THROW(store->recentSync(1), Error) << c.stored;
    }
}
