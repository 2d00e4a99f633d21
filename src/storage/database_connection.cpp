/*
 * Wraps one sqlite3 handle. The constructor opens and configures it, and on any failure closes it
 * again before throwing. prepare caches compiled statements by SQL text for the connection's life,
 * and the destructor finalizes them; prepareOnce compiles a statement outside the cache. execute,
 * integer and text are thin wrappers over prepare, and fail turns SQLite's last error message into
 * an Error.
 */
#include "storage/database_connection.h"

#include "core/error.h"

#include <sqlite3.h>

namespace varnet {

DatabaseConnection::DatabaseConnection(const QString& path, DatabaseAccess access) {
    const QByteArray file = path.toUtf8();
    const bool readOnly = access == DatabaseAccess::readOnly;
    // NOMUTEX drops SQLite's own per-connection locking, which relies on one thread at a time
    // using the connection.
    const int flags =
        (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
        SQLITE_OPEN_NOMUTEX;
    const int code = sqlite3_open_v2(file.constData(), &m_db, flags, nullptr);
    if (code != SQLITE_OK) {
        // A failed open may still return a handle that carries the message and must be closed;
        // without a handle only the error code's generic text is available.
        const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                     : QString::fromUtf8(sqlite3_errstr(code));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw Error(
            QStringLiteral("The history database %1 cannot be opened: %2").arg(path, message));
    }
    // Waits up to 5000 ms for a lock held by another connection before a statement reports busy.
    sqlite3_busy_timeout(m_db, 5000);
    try {
        if (readOnly) {
            execute(QStringLiteral("PRAGMA query_only = ON"));
            // Reads the file's header: a file that is not a database fails here.
            integer(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema"));
            return;
        }
        execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        // The first statement that reads the file: a file that is not a database fails here,
        // before anything is written to it.
        const auto mode = text(QStringLiteral("PRAGMA journal_mode = WAL"));
        if (mode != QStringLiteral("wal"))
            throw Error(QStringLiteral("write-ahead log unavailable"));
        execute(QStringLiteral("PRAGMA synchronous = NORMAL"));
        // A log that grew past this while readers held it is cut back when it starts over.
        execute(QStringLiteral("PRAGMA journal_size_limit = 8388608"));
    } catch (const Error& error) {
        // SQLite's own words ("file is not a database") say more than the generic prefix.
        const QString reason = sqlite3_errcode(m_db) != SQLITE_OK
                                   ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                   : error.description();
        // Statements cached during set-up are finalized here, because the destructor does not run
        // for a constructor that throws.
        for (sqlite3_stmt* statement : std::as_const(m_statements))
            sqlite3_finalize(statement);
        m_statements.clear();
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw Error(
            QStringLiteral("The history database %1 cannot be opened: %2").arg(path, reason));
    }
}

DatabaseConnection::~DatabaseConnection() {
    for (sqlite3_stmt* statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    if (m_db)
        sqlite3_close_v2(m_db);
}

Statement DatabaseConnection::prepare(const QString& sql, const std::vector<SqlValue>& arguments) {
    // Gives null for SQL not yet cached; the same text reuses one compiled statement whatever the
    // argument values.
    sqlite3_stmt* statement = m_statements.value(sql);
    if (!statement) {
        const QByteArray utf8 = sql.toUtf8();
        // PERSISTENT tells SQLite the statement is kept and reused many times.
        if (sqlite3_prepare_v3(m_db, utf8.constData(), static_cast<int>(utf8.size()),
                               SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
            fail();
        m_statements.insert(sql, statement);
    }
    // Unlike prepareOnce, no owned flag is passed: the cache keeps the statement, and the
    // destructor finalizes it.
    return Statement(statement, arguments);
}

Statement DatabaseConnection::prepareOnce(const QString& sql,
                                          const std::vector<SqlValue>& arguments) {
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, utf8.constData(), static_cast<int>(utf8.size()), &statement,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        fail();
    }
    // Marked owned because this statement never enters the cache, so the destructor's loop will
    // not finalize it.
    return Statement(statement, arguments, /*owned=*/true);
}

void DatabaseConnection::execute(const QString& sql, const std::vector<SqlValue>& arguments) {
    prepare(sql, arguments).run();
}

std::optional<int64_t> DatabaseConnection::integer(const QString& sql,
                                                   const std::vector<SqlValue>& arguments) {
    Statement statement = prepare(sql, arguments);
    // Reads only the first row; no row or a NULL value gives nullopt.
    return statement.next() ? statement.optionalInteger(0) : std::nullopt;
}

std::optional<QString> DatabaseConnection::text(const QString& sql,
                                                const std::vector<SqlValue>& arguments) {
    Statement statement = prepare(sql, arguments);
    return statement.next() ? statement.optionalText(0) : std::nullopt;
}

int64_t DatabaseConnection::changes() const {
    return sqlite3_changes64(m_db);
}

int64_t DatabaseConnection::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(m_db);
}

void DatabaseConnection::fail() const {
    // sqlite3_errmsg describes the most recent failing call on this handle, so fail must follow
    // that failure directly.
    throw Error(QStringLiteral("Database error: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
}

} // namespace varnet
