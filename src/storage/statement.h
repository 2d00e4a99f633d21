#pragma once

#include "storage/sql_value.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

struct sqlite3_stmt;

namespace varnet {

// One use of a prepared statement: binds positional arguments, steps, and reads columns by
// name. The underlying prepared statement belongs to its connection's cache and is reset
// when this object goes away.
class Statement {
public:
    // With owned, the statement is finalized with this object instead of going back to a cache.
    Statement(sqlite3_stmt* statement, const std::vector<SqlValue>& arguments, bool owned = false);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Steps once; true while a row is available. Throws Error on failure.
    bool next();
    // Steps to completion. Throws Error on failure.
    void run();

    int columnCount() const;
    bool isNull(int column) const;
    // True when the column holds an integer (not NULL, text, a fraction or bytes).
    bool isInteger(int column) const;
    int64_t integer(int column) const;
    QString text(int column) const;
    // Nothing for NULL.
    std::optional<int64_t> optionalInteger(int column) const;
    std::optional<QString> optionalText(int column) const;
    // The position of the named column; throws Error when the row has none such.
    int column(const char* name) const;

private:
    [[noreturn]] void fail(int code) const;

    sqlite3_stmt* m_statement;
    bool m_owned;
};

} // namespace varnet
