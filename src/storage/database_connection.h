#pragma once

#include "storage/statement.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace varnet {

// Whether a connection may change the file. A read-only one never creates, migrates or
// writes it (a reader in another process beside the running application).
enum class DatabaseAccess { readWrite, readOnly };

// One SQLite connection with the history's set-up (foreign keys, WAL, synchronous NORMAL) and
// a cache of prepared statements. Used by one thread at a time.
class DatabaseConnection {
public:
    // Opens the file, creating it when missing (read-write only). Throws Error when it cannot
    // be opened or is not a database.
    explicit DatabaseConnection(const QString& path,
                                DatabaseAccess access = DatabaseAccess::readWrite);
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    // Only SQL text with positional "?" arguments: values never become part of the text.
    Statement prepare(const QString& sql, const std::vector<SqlValue>& arguments = {});
    // For SQL whose text varies from call to call: prepared for this use only, not cached.
    Statement prepareOnce(const QString& sql, const std::vector<SqlValue>& arguments = {});
    void execute(const QString& sql, const std::vector<SqlValue>& arguments = {});
    // The first column of the first row; nothing when there is no row or it is NULL.
    std::optional<int64_t> integer(const QString& sql, const std::vector<SqlValue>& arguments = {});
    std::optional<QString> text(const QString& sql, const std::vector<SqlValue>& arguments = {});

    int64_t changes() const;
    int64_t lastInsertRowId() const;
    sqlite3* handle() const { return m_db; }

private:
    [[noreturn]] void fail() const;

    sqlite3* m_db = nullptr;
    QHash<QString, sqlite3_stmt*> m_statements;
};

} // namespace varnet
