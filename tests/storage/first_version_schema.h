#pragma once

#include "storage/database_connection.h"

namespace varnet::test {

// The history schema as the first release wrote it, with only "v1-history" in the ledger.
inline void createFirstVersionSchema(DatabaseConnection& db) {
    for (const char* statement : {
             "CREATE TABLE appliedMigration (identifier TEXT NOT NULL PRIMARY KEY)",
             "INSERT INTO appliedMigration VALUES ('v1-history')",
             "CREATE TABLE item (id INTEGER PRIMARY KEY AUTOINCREMENT, contentHash TEXT NOT NULL "
             "UNIQUE, createdAt DATETIME NOT NULL, sourceBundleID TEXT, primaryType TEXT NOT NULL, "
             "kind TEXT NOT NULL, previewText TEXT, thumbnailDigest TEXT, pixelWidth INTEGER, "
             "pixelHeight INTEGER, totalBytes INTEGER NOT NULL)",
             "CREATE INDEX item_on_createdAt ON item(createdAt)",
             "CREATE TABLE asset (id INTEGER PRIMARY KEY AUTOINCREMENT, itemId INTEGER NOT NULL "
             "REFERENCES item(id) ON DELETE CASCADE, ordinal INTEGER NOT NULL, type TEXT NOT NULL, "
             "digest TEXT NOT NULL, byteCount INTEGER NOT NULL)",
             "CREATE INDEX asset_on_itemId ON asset(itemId)",
             "CREATE INDEX asset_on_digest ON asset(digest)",
             "CREATE VIRTUAL TABLE itemSearch USING fts5(previewText, ocrText, itemId UNINDEXED, "
             "tokenize='unicode61')",
         })
        db.execute(QString::fromLatin1(statement));
}

// Two rows as the first release stored them: text item 1 ("hello", from org.example.Editor)
// and image item 2 (recognised title "Receipt", recognised text "total 42").
inline void insertFirstVersionItems(DatabaseConnection& db) {
    db.execute(QStringLiteral(
        "INSERT INTO item VALUES (1, 'h1', '2024-01-02 03:04:05.006', 'org.example.Editor', "
        "'public.utf8-plain-text', 'text', 'hello', NULL, NULL, NULL, 5), "
        "(2, 'h2', '2024-01-02 03:04:06.000', NULL, 'public.png', 'image', 'Receipt', "
        "NULL, 10, 20, 99)"));
    db.execute(QStringLiteral("INSERT INTO itemSearch (previewText, ocrText, itemId) VALUES "
                              "('hello', NULL, 1), (NULL, 'total 42', 2)"));
}

} // namespace varnet::test
