#pragma once

#include "core/history_item.h"
#include "storage/sql_value.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace varnet {
class DatabaseConnection;
}

// Reading items in history order (pinned items first, earliest pin first; then the others,
// newest first; ties by id, higher first) without sorting the whole history: pinned items have
// an index of their own and the others are walked along the createdAt index.
namespace varnet::historyOrder {

// The rows of a query, decoded as items.
std::vector<HistoryItem> items(DatabaseConnection& db, const QString& sql,
                               const std::vector<SqlValue>& arguments = {});

// The first limit items; a negative limit means all of them.
std::vector<HistoryItem> recent(DatabaseConnection& db, int64_t limit);

// The first limit items whose full-text row matches the FTS5 pattern; a negative limit means all.
std::vector<HistoryItem> search(DatabaseConnection& db, const QString& pattern, int64_t limit);

} // namespace varnet::historyOrder
