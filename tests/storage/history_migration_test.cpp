#include "storage/first_version_schema.h"
#include "storage/migrator.h"
#include "storage/store_fixture.h"

#include <filesystem>

using namespace varnet;
using varnet::test::StoreTest;

namespace {

const std::vector<QString> kAllMigrations = {QStringLiteral("v1-history"), QStringLiteral("v2-ocr"),
                                             QStringLiteral("v3-reocr-pinned-languages"),
                                             QStringLiteral("v4-reocr-titles"),
                                             QStringLiteral("v5-pins")};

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
    EXPECT_EQ(columns(db, QStringLiteral("item")),
              (QStringList{"id INTEGER", "contentHash TEXT NOT NULL", "createdAt DATETIME NOT NULL",
                           "sourceBundleID TEXT", "primaryType TEXT NOT NULL", "kind TEXT NOT NULL",
                           "previewText TEXT", "thumbnailDigest TEXT", "pixelWidth INTEGER",
                           "pixelHeight INTEGER", "totalBytes INTEGER NOT NULL",
                           "ocrState INTEGER NOT NULL = 2", "pinnedAt DATETIME"}));
    EXPECT_EQ(
        columns(db, QStringLiteral("asset")),
        (QStringList{"id INTEGER", "itemId INTEGER NOT NULL", "ordinal INTEGER NOT NULL",
                     "type TEXT NOT NULL", "digest TEXT NOT NULL", "byteCount INTEGER NOT NULL"}));
    EXPECT_EQ(db.text(QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM "
                                     "sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                                     "ORDER BY name)")),
              QStringLiteral("asset_on_digest,asset_on_itemId,item_on_createdAt"));
    EXPECT_TRUE(db.text(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'itemSearch'"))
                    ->contains(QStringLiteral("itemId UNINDEXED, tokenize='unicode61'")));

    namespace fs = std::filesystem;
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
    EXPECT_EQ(image.ocrState, OCRState::pending);
    EXPECT_EQ(image.previewText, std::nullopt);
    EXPECT_EQ(searchText(2, "ocrText"), std::nullopt);
    EXPECT_EQ(searchText(1, "previewText"), QStringLiteral("hello"));
    EXPECT_FALSE(text.pinnedAt || image.pinnedAt);
    EXPECT_EQ(text.createdAt, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6), Qt::UTC));
}

TEST_F(StoreTest, RowThatDoesNotDecodeFailsTheQuery) {
    const int64_t id = ingestText(QStringLiteral("fine"));
    ingestText(QStringLiteral("also fine"));
    const char* broken[] = {"kind = 'sound'", "ocrState = 7", "ocrState = 'done'",
                            "pixelWidth = 'wide'", "totalBytes = 2.5"};
    for (const char* change : broken) {
        sql().execute(QStringLiteral("UPDATE item SET %1 WHERE id = ?").arg(QLatin1String(change)),
                      {id});
        EXPECT_THROW(store->recentSync(10), Error) << change;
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

TEST_F(StoreTest, StoredDatesDecodeExactly) {
    const int64_t id = ingestText(QStringLiteral("dated"));
    struct Case {
        const char* stored;
        std::optional<QDateTime> expected;
    };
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
