/*
 * Wraps one SQLite prepared statement. The constructor binds the arguments by position, next and
 * run step the statement, and the column readers read the current row. The destructor either
 * finalizes the statement or resets it and clears its bindings for reuse. Every SQLite failure
 * becomes an Error carrying the connection's message.
 */
#include "storage/statement.h"

#include "core/error.h"
#include "core/stored_date.h"

#include <cstring>
#include <sqlite3.h>

namespace varnet {

namespace {

int bindOne(sqlite3_stmt* statement, int index, const SqlValue& value) {
    if (std::holds_alternative<std::nullptr_t>(value))
        return sqlite3_bind_null(statement, index);
    if (const auto* number = std::get_if<int64_t>(&value))
        return sqlite3_bind_int64(statement, index, *number);
    // Anything that is neither NULL nor an integer is bound as text: a QString as it is, a date in
    // its stored encoded form.
    const QString text = std::holds_alternative<QString>(value)
                             ? std::get<QString>(value)
                             : storedDate::encode(std::get<QDateTime>(value));
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is destroyed when
    // this function returns.
    return sqlite3_bind_text(statement, index, utf8.constData(), static_cast<int>(utf8.size()),
                             SQLITE_TRANSIENT);
}

} // namespace

Statement::Statement(sqlite3_stmt* statement, const std::vector<SqlValue>& arguments, bool owned)
    : m_statement(statement), m_owned(owned) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        // SQLite parameters count from 1, so argument 0 binds to ?1.
        const int code = bindOne(m_statement, static_cast<int>(i) + 1, arguments[i]);
        if (code != SQLITE_OK)
            fail(code);
    }
}

Statement::~Statement() {
    if (m_owned) {
        sqlite3_finalize(m_statement);
        return;
    }
    // A cached statement is reset and its bindings cleared, so its next user starts from the first
    // row with no leftover arguments.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

bool Statement::next() {
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    // fail never returns, so no value is needed after it.
    fail(code);
}

void Statement::run() {
    while (next()) {
    }
}

int Statement::columnCount() const {
    return sqlite3_column_count(m_statement);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

bool Statement::isInteger(int column) const {
    return sqlite3_column_type(m_statement, column) == SQLITE_INTEGER;
}

int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(m_statement, column);
}

QString Statement::text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    // The length is taken from sqlite3_column_bytes, read after sqlite3_column_text, so text with
    // embedded NUL characters is kept whole.
    return QString::fromUtf8(data, sqlite3_column_bytes(m_statement, column));
}

std::optional<int64_t> Statement::optionalInteger(int column) const {
    if (isNull(column))
        return std::nullopt;
    return integer(column);
}

std::optional<QString> Statement::optionalText(int column) const {
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

int Statement::column(const char* name) const {
    const int count = columnCount();
    for (int i = 0; i < count; ++i)
        if (std::strcmp(sqlite3_column_name(m_statement, i), name) == 0)
            return i;
    throw Error(QStringLiteral("The database row has no column %1.").arg(QLatin1String(name)));
}

void Statement::fail(int code) const {
    sqlite3* db = sqlite3_db_handle(m_statement);
    // The connection's message is more specific; the generic text for the code is used only when
    // no connection handle is found.
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw Error(QStringLiteral("Database error: %1").arg(QString::fromUtf8(message)));
}

} // namespace varnet
