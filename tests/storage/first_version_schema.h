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

} // namespace varnet::test
