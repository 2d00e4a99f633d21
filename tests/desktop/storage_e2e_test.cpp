/*
 * Launches the application against history files prepared on disk and checks what it does with
 * them. A file that is not SQLite stops the start and is left byte for byte. A database with
 * overwritten blocks is renamed aside with a timestamp suffix and reported. A first-version schema
 * is migrated through every listed migration. First-version file-URL items get a preview naming
 * the first file plus a count of the rest. Stores and connections are opened in inner scopes, so
 * they close before the application opens the same files.
 */
#include "core/history_item.h"
#include "desktop/desktop_test.h"
#include "storage/blob_store.h"
#include "storage/database_connection.h"
#include "storage/first_version_schema.h"
#include "storage/history_migrations.h"
#include "storage/history_store.h"
#include "storage/migrator.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <filesystem>

using varnet::test::DesktopTest;

namespace varnet {
namespace {

class StorageDesktopTest : public DesktopTest {
protected:
    // The history database sits directly in the support folder, the same path the application
    // opens at launch.
    QString historyFile() const { return QDir(supportDirectory()).filePath("history.sqlite"); }
    // Each test writes files into the support folder before launch, so the folder is created
    // first.
    void makeSupportDirectory() { ASSERT_TRUE(QDir().mkpath(supportDirectory())); }
};

TEST_F(StorageDesktopTest, HistoryFileThatIsNoDatabaseStopsTheLaunchUntouched) {
    makeSupportDirectory();
    const QByteArray content = "notes someone keeps here, not SQLite";
    {
        QFile file(historyFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    launch({}, false);
    ASSERT_TRUE(waitForLog("failed to start: ", 20000)) << logLines().join('\n').toStdString();
    EXPECT_TRUE(logLines().join('\n').contains("not a database"));
    EXPECT_FALSE(waitForLog("launch finished", 100));
    QFile file(historyFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The launch must neither rewrite nor replace a history file it cannot read as a database.
    EXPECT_EQ(file.readAll(), content);
}

TEST_F(StorageDesktopTest, DamagedHistoryIsSetAsideAndTheUserIsToldOnce) {
    makeSupportDirectory();
    {
        BlobStore blobs(QDir(supportDirectory()).filePath("blobs"));
        HistoryStore store(historyFile(), blobs);
        // 300 texts of about 400 bytes, each made unique by its number and stamped a second apart
        // up to now, give a file large enough that the overwritten blocks land inside its data.
        for (int i = 0; i < 300; ++i)
            store.ingestSync({{{"public.utf8-plain-text",
                                QByteArray(400, char('a' + i % 26)) + QByteArray::number(i)}},
                              std::nullopt,
                              QDateTime::currentDateTimeUtc().addSecs(i - 300)});
    }
    QFile file(historyFile());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The middle is rounded down to a 4096-byte boundary. For example, a 200000-byte file gives
    // 200000/4096 = 48, halved to 24, so the offset is 24*4096 = 98304.
    const qsizetype middle = (bytes.size() / 4096 / 2) * 4096;
    // Requiring more than ten blocks before the middle keeps the overwritten region well past the
    // file's first bytes.
    ASSERT_GT(middle, 4096 * 10);
    file.seek(middle);
    // Three consecutive 4096-byte blocks are overwritten with one repeated filler byte.
    file.write(QByteArray(3 * 4096, '\x5a'));
    file.close();

    launch();
    // With only 100 ms to wait, the damage notice must already be in the log, or appear almost at
    // once after launch.
    EXPECT_TRUE(waitForLog("history notice: Your clipboard history was damaged", 100))
        << logLines().join('\n').toStdString();
    EXPECT_EQ(terminateApp(), 0);
    const QStringList aside =
        QDir(supportDirectory()).entryList({"history.sqlite.damaged-*"}, QDir::Files);
    // The set-aside copy keeps the original name plus .damaged- and a stamp of digits, T and Z
    // only.
    EXPECT_TRUE(aside.contains(QRegularExpression("^history\\.sqlite\\.damaged-[0-9TZ]+$")))
        << aside.join(' ').toStdString();
}

TEST_F(StorageDesktopTest, FirstVersionHistoryIsMigratedAtLaunchAndKept) {
    makeSupportDirectory();
    {
        DatabaseConnection db(historyFile());
        test::createFirstVersionSchema(db);
        test::insertFirstVersionItems(db);
    }
    launch();
    // Logging the identifier of the last listed migration shows the chain ran to its end.
    EXPECT_TRUE(waitForLog("applied migration " + historyMigrations::all().back().identifier, 100));
    EXPECT_EQ(terminateApp(), 0);

    BlobStore blobs(QDir(supportDirectory()).filePath("blobs"));
    HistoryStore store(historyFile(), blobs);
    const auto items = store.recentSync(10);
    // Both items written in first-version form survive. The text keeps its preview and gets no OCR
    // state, the other comes back as an image, and neither is pinned.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].previewText, QStringLiteral("hello"));
    EXPECT_EQ(items[1].ocrState, OCRState::none);
    EXPECT_FALSE(items[0].pinnedAt || items[1].pinnedAt);
    EXPECT_EQ(items[0].kind, ItemKind::image);
    DatabaseConnection db(historyFile());
    // Every later migration runs on top of the first version's schema.
    EXPECT_EQ(migrator::applied(db).size(), historyMigrations::all().size());
    namespace fs = std::filesystem;
    // Masking with perms::all compares only permission bits, so the blobs folder must be
    // owner-only.
    EXPECT_EQ(fs::status(QDir(supportDirectory()).filePath("blobs").toStdString()).permissions() &
                  fs::perms::all,
              fs::perms::owner_all);
}

TEST_F(StorageDesktopTest, FileItemsOfAnEarlierVersionAreNamedAfterLaunch) {
    makeSupportDirectory();
    const QByteArray list = "file:///home/ann/Documents/Annual%20Report%202024.pdf\r\n"
                            "file:///home/ann/Documents/minutes.txt\r\n";
    {
        BlobStore blobs(QDir(supportDirectory()).filePath("blobs"));
        // The URL list is stored as a blob first; its hex digest is what links the asset row to
        // it.
        const QString digest = blobs.store(list).hex;
        DatabaseConnection db(historyFile());
        test::createFirstVersionSchema(db);
        db.execute(QStringLiteral("INSERT INTO item VALUES (1, 'h1', '2024-01-02 03:04:05.000', "
                                  "NULL, 'public.file-url', 'file', NULL, NULL, NULL, NULL, ?)"),
                   {int64_t(list.size())});
        db.execute(QStringLiteral("INSERT INTO asset (itemId, ordinal, type, digest, byteCount) "
                                  "VALUES (1, 0, 'public.file-url', ?, ?)"),
                   {digest, int64_t(list.size())});
        // The search row starts with no preview text, so any name found later can only come from
        // the launch.
        db.execute(QStringLiteral(
            "INSERT INTO itemSearch (previewText, ocrText, itemId) VALUES (NULL, NULL, 1)"));
    }
    launch();
    EXPECT_TRUE(waitForLog("named 1 file item(s)"));
    EXPECT_EQ(terminateApp(), 0);

    BlobStore blobs(QDir(supportDirectory()).filePath("blobs"));
    HistoryStore store(historyFile(), blobs);
    // Searching for the second file's name finds the item, so the search text covers every file in
    // the list. The preview names only the first file, with %20 decoded to a space, and counts the
    // rest.
    const auto found = store.searchSync(QStringLiteral("minutes"), 10);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].previewText, QStringLiteral("Annual Report 2024.pdf and 1 more"));
    // Two lines in the CRLF-separated URL list give a count of two.
    EXPECT_EQ(found[0].fileCount, 2);
}

} // namespace
} // namespace varnet
