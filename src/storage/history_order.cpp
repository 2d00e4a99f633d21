#include "storage/history_order.h"

#include "storage/database_connection.h"
#include "storage/history_records.h"

#include <QSet>
#include <algorithm>
#include <functional>

namespace varnet::historyOrder {

namespace {

// Up to this many matches are sorted outright; past it the newest items hold the first page
// often enough that walking the history from the top is quicker.
constexpr int64_t kFewMatches = 2000;
// A walk that has not filled the page after this many items falls back to sorting.
constexpr int64_t kWalkSteps = 20000;
// How far the match list is read ahead for one item before asking the index about it alone.
constexpr int kReadAhead = 500;

const QString kPinned = QStringLiteral(
    "SELECT %1 FROM item WHERE pinnedAt IS NOT NULL ORDER BY pinnedAt ASC, createdAt DESC, "
    "id DESC LIMIT ?");
const QString kUnpinned = QStringLiteral(
    "SELECT item.* FROM item WHERE pinnedAt IS NULL ORDER BY createdAt DESC, id DESC LIMIT ?");

std::vector<int64_t> ids(DatabaseConnection& db, const QString& sql,
                         const std::vector<SqlValue>& arguments) {
    std::vector<int64_t> result;
    Statement rows = db.prepare(sql, arguments);
    while (rows.next())
        result.push_back(rows.integer(0));
    return result;
}

std::vector<HistoryItem> itemsWithIds(DatabaseConnection& db, const std::vector<int64_t>& ids) {
    std::vector<HistoryItem> result;
    result.reserve(ids.size());
    for (const int64_t id : ids) {
        Statement row = db.prepare(QStringLiteral("SELECT * FROM item WHERE id = ?"), {id});
        if (row.next())
            result.push_back(historyRecords::decodeItem(row));
    }
    return result;
}

// Every match, sorted: quick when there are few. Full-text rows carry their item's id as rowid.
std::vector<HistoryItem> sortedMatches(DatabaseConnection& db, const QString& pattern,
                                       int64_t limit) {
    return itemsWithIds(
        db, ids(db,
                QStringLiteral("SELECT item.id FROM itemSearch CROSS JOIN item ON item.id = "
                               "itemSearch.rowid\nWHERE itemSearch MATCH ?\nORDER BY "
                               "(item.pinnedAt IS NULL), item.pinnedAt ASC, item.createdAt DESC, "
                               "item.id DESC\nLIMIT ?"),
                {pattern, limit}));
}

// The ids of the matching rows, highest first, read only as far as the questions asked need.
class Matches {
public:
    Matches(DatabaseConnection& db, const QString& pattern)
        : m_db(db), m_pattern(pattern),
          m_rows(db.prepare(QStringLiteral("SELECT rowid FROM itemSearch WHERE itemSearch MATCH ? "
                                           "ORDER BY rowid DESC"),
                            {pattern})) {}

    // Reads until n ids are known; false when fewer exist (then all of them are known).
    bool readUpTo(size_t n) {
        while (m_seen.size() < n)
            if (!readOne())
                return false;
        return true;
    }

    bool contains(int64_t id) {
        // Items mostly come newest first, so the list is read down to them; an item far below
        // (one moved to the top, or pinned) is looked up on its own instead.
        for (int budget = kReadAhead; !m_done && m_seen.back() > id; --budget)
            if (budget == 0)
                return lookUp(id);
            else
                readOne();
        return std::binary_search(m_seen.begin(), m_seen.end(), id, std::greater<>());
    }

private:
    bool readOne() {
        if (m_done)
            return false;
        if (!m_rows.next()) {
            m_done = true;
            return false;
        }
        m_seen.push_back(m_rows.integer(0));
        return true;
    }

    bool lookUp(int64_t id) {
        return m_db
            .integer(
                QStringLiteral("SELECT 1 FROM itemSearch WHERE itemSearch MATCH ? AND rowid = ?"),
                {m_pattern, id})
            .has_value();
    }

    DatabaseConnection& m_db;
    QString m_pattern;
    Statement m_rows;
    std::vector<int64_t> m_seen;
    bool m_done = false;
};

} // namespace

std::vector<HistoryItem> items(DatabaseConnection& db, const QString& sql,
                               const std::vector<SqlValue>& arguments) {
    std::vector<HistoryItem> result;
    Statement rows = db.prepare(sql, arguments);
    while (rows.next())
        result.push_back(historyRecords::decodeItem(rows));
    return result;
}

std::vector<HistoryItem> recent(DatabaseConnection& db, int64_t limit) {
    std::vector<HistoryItem> result = items(db, kPinned.arg(QStringLiteral("item.*")), {limit});
    const int64_t rest = limit < 0 ? -1 : limit - int64_t(result.size());
    if (rest == 0)
        return result;
    std::vector<HistoryItem> unpinned = items(db, kUnpinned, {rest});
    result.insert(result.end(), std::make_move_iterator(unpinned.begin()),
                  std::make_move_iterator(unpinned.end()));
    return result;
}

std::vector<HistoryItem> search(DatabaseConnection& db, const QString& pattern, int64_t limit) {
    if (limit < 0 || limit > kFewMatches)
        return sortedMatches(db, pattern, limit);
    Matches matches(db, pattern);
    if (!matches.readUpTo(size_t(kFewMatches)))
        return sortedMatches(db, pattern, limit);

    std::vector<int64_t> found;
    const std::vector<int64_t> pinned = ids(db, kPinned.arg(QStringLiteral("id")), {int64_t(-1)});
    for (const int64_t id : pinned)
        if (int64_t(found.size()) < limit && matches.contains(id))
            found.push_back(id);
    const QSet<int64_t> skipped(pinned.begin(), pinned.end());
    Statement walk =
        db.prepare(QStringLiteral("SELECT id FROM item ORDER BY createdAt DESC, id DESC"));
    for (int64_t steps = 0; int64_t(found.size()) < limit && walk.next(); ++steps) {
        if (steps == kWalkSteps)
            return sortedMatches(db, pattern, limit);
        const int64_t id = walk.integer(0);
        if (!skipped.contains(id) && matches.contains(id))
            found.push_back(id);
    }
    return itemsWithIds(db, found);
}

} // namespace varnet::historyOrder
