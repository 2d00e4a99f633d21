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
    };
}

} // namespace varnet::historyMigrations
