#pragma once

#include "core/history_asset.h"
#include "core/history_item.h"

namespace varnet {
class DatabaseConnection;
class Statement;
} // namespace varnet

// Rows of "item" and "asset" to and from records, column by column name.
namespace varnet::historyRecords {

// Throws Error when a value does not decode (an unknown kind or OCR state, a bad date).
HistoryItem decodeItem(const Statement& row);
HistoryAsset decodeAsset(const Statement& row);
// Writes every column but id, then sets id from the new row id.
void insert(DatabaseConnection& db, HistoryItem& item);
void insert(DatabaseConnection& db, HistoryAsset& asset);

} // namespace varnet::historyRecords
