#include "storage/history_migrations.h"

#include "core/ocr_state.h"
#include "storage/database_connection.h"

namespace varnet::historyMigrations {

namespace {

const int64_t kPending = static_cast<int64_t>(OCRState::pending);

void createHistory(DatabaseConnection& db) {
    db.execute(QStringLiteral("CREATE TABLE \"item\" ("
                              "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "\"contentHash\" TEXT NOT NULL UNIQUE, "
                              "\"createdAt\" DATETIME NOT NULL, "
                              "\"sourceBundleID\" TEXT, "
                              "\"primaryType\" TEXT NOT NULL, "
                              "\"kind\" TEXT NOT NULL, "
                              "\"previewText\" TEXT, "
                              "\"thumbnailDigest\" TEXT, "
                              "\"pixelWidth\" INTEGER, "
                              "\"pixelHeight\" INTEGER, "
                              "\"totalBytes\" INTEGER NOT NULL)"));
    db.execute(QStringLiteral("CREATE INDEX \"item_on_createdAt\" ON \"item\"(\"createdAt\")"));
    db.execute(
        QStringLiteral("CREATE TABLE \"asset\" ("
                       "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "\"itemId\" INTEGER NOT NULL REFERENCES \"item\"(\"id\") ON DELETE CASCADE, "
                       "\"ordinal\" INTEGER NOT NULL, "
                       "\"type\" TEXT NOT NULL, "
                       "\"digest\" TEXT NOT NULL, "
                       "\"byteCount\" INTEGER NOT NULL)"));
    db.execute(QStringLiteral("CREATE INDEX \"asset_on_itemId\" ON \"asset\"(\"itemId\")"));
    db.execute(QStringLiteral("CREATE INDEX \"asset_on_digest\" ON \"asset\"(\"digest\")"));
    db.execute(QStringLiteral("CREATE VIRTUAL TABLE \"itemSearch\" USING fts5(previewText, "
                              "ocrText, itemId UNINDEXED, tokenize='unicode61')"));
}

// Keeps listing, search and the totals quick in long histories. The full-text rows are rebuilt
// with their item's id as rowid (so that a match is checked against an item directly) and with
// the one- to three-character prefixes of every token indexed (so that a short query reads one
// list instead of merging thousands); pinned items get an index of their own; triggers keep the
// number of items and their byte total in one row.
void speedUpLongHistories(DatabaseConnection& db) {
    db.execute(QStringLiteral("CREATE VIRTUAL TABLE \"itemSearchByItem\" USING fts5(previewText, "
                              "ocrText, itemId UNINDEXED, tokenize='unicode61', prefix='1 2 3')"));
    // Rows of items that no longer exist go; of two rows for one item the later one stays.
    db.execute(QStringLiteral("INSERT INTO itemSearchByItem (rowid, previewText, ocrText, itemId)\n"
                              "SELECT itemId, previewText, ocrText, itemId FROM itemSearch\n"
                              "WHERE rowid IN (SELECT MAX(rowid) FROM itemSearch GROUP BY itemId)\n"
                              "  AND itemId IN (SELECT id FROM item)"));
    db.execute(QStringLiteral("DROP TABLE \"itemSearch\""));
    db.execute(QStringLiteral("ALTER TABLE \"itemSearchByItem\" RENAME TO \"itemSearch\""));
    db.execute(QStringLiteral("CREATE INDEX \"item_on_pinnedAt\" ON \"item\"(\"pinnedAt\") "
                              "WHERE \"pinnedAt\" IS NOT NULL"));
    db.execute(QStringLiteral("CREATE TABLE \"itemTotals\" (\"itemCount\" INTEGER NOT NULL, "
                              "\"totalBytes\" INTEGER NOT NULL)"));
    db.execute(QStringLiteral("INSERT INTO itemTotals (itemCount, totalBytes) "
                              "SELECT COUNT(*), COALESCE(SUM(totalBytes), 0) FROM item"));
    db.execute(QStringLiteral("CREATE TRIGGER \"item_counted_on_insert\" AFTER INSERT ON item "
                              "BEGIN UPDATE itemTotals SET itemCount = itemCount + 1, "
                              "totalBytes = totalBytes + NEW.totalBytes; END"));
    db.execute(QStringLiteral("CREATE TRIGGER \"item_counted_on_delete\" AFTER DELETE ON item "
                              "BEGIN UPDATE itemTotals SET itemCount = itemCount - 1, "
                              "totalBytes = totalBytes - OLD.totalBytes; END"));
    db.execute(QStringLiteral("CREATE TRIGGER \"item_counted_on_update\" AFTER UPDATE OF "
                              "totalBytes ON item BEGIN UPDATE itemTotals SET "
                              "totalBytes = totalBytes - OLD.totalBytes + NEW.totalBytes; END"));
}

} // namespace

std::vector<Migration> all() {
    return {
        {QStringLiteral("v1-history"), createHistory},
        {QStringLiteral("v2-ocr"),
         [](DatabaseConnection& db) {
             db.execute(QStringLiteral(
                 "ALTER TABLE \"item\" ADD COLUMN \"ocrState\" INTEGER NOT NULL DEFAULT 2"));
             db.execute(QStringLiteral("UPDATE item SET ocrState = ? WHERE kind = 'image'"),
                        {kPending});
         }},
        {QStringLiteral("v3-reocr-pinned-languages"),
         [](DatabaseConnection& db) {
             db.execute(
                 QStringLiteral(
                     "UPDATE item SET ocrState = ?, previewText = NULL WHERE kind = 'image'"),
                 {kPending});
             db.execute(QStringLiteral("UPDATE itemSearch SET ocrText = NULL"));
         }},
        {QStringLiteral("v4-reocr-titles"),
         [](DatabaseConnection& db) {
             db.execute(QStringLiteral("UPDATE item SET ocrState = ? WHERE kind = 'image'"),
                        {kPending});
         }},
        {QStringLiteral("v5-pins"),
         [](DatabaseConnection& db) {
             db.execute(QStringLiteral("ALTER TABLE \"item\" ADD COLUMN \"pinnedAt\" DATETIME"));
         }},
        {QStringLiteral("v6-long-histories"), speedUpLongHistories},
        // File items are shown by their files' names and counted; items stored before get
        // theirs when the store names them from their stored lists (nameFileItems).
        {QStringLiteral("v7-file-names"),
         [](DatabaseConnection& db) {
             db.execute(QStringLiteral("ALTER TABLE \"item\" ADD COLUMN \"fileCount\" INTEGER"));
         }},
    };
}

} // namespace varnet::historyMigrations
