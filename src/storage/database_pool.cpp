/*
 * Ties one writer and a set of readers, each a ConnectionThreads, to one database file. The
 * writer's connection is opened in the constructor, so an unusable file makes the constructor
 * throw; readers open on demand with query_only set. runWrite and runRead wrap each unit in a
 * transaction, rolling back and rethrowing when the unit throws.
 */
#include "storage/database_pool.h"

#include "core/error.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

namespace varnet {

namespace {

// History files are private. SQLite gives its journal files the database file's mode, so a new
// database starts as an empty file (which SQLite takes for an empty database) made 0600.
QString privateFile(const QString& path) {
    // O_EXCL makes this do nothing for an existing file, so its mode is never changed; an open
    // failure is ignored here and reported by SQLite instead.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    return path;
}

std::unique_ptr<DatabaseConnection> openWriter(const QString& path, WalCheckpointer& checkpointer,
                                               DatabaseAccess access) {
    if (access == DatabaseAccess::readOnly)
        return std::make_unique<DatabaseConnection>(path, access);
    auto writer = std::make_unique<DatabaseConnection>(privateFile(path));
    checkpointer.watch(writer->handle());
    return writer;
}

// Errors are swallowed so that the unit's original exception is the one rethrown.
void rollBack(DatabaseConnection& db) {
    try {
        db.execute(QStringLiteral("ROLLBACK"));
    } catch (const Error&) {
        // SQLite may already have rolled back on its own (for instance on a full disk).
    }
}

void restoreForeignKeys(DatabaseConnection& db) {
    try {
        db.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    } catch (const Error&) {
    }
}

} // namespace

DatabasePool::DatabasePool(const QString& path, int maxReaders, DatabaseAccess access)
    : m_checkpointer(path),
      m_writer([path, access] { return std::make_unique<DatabaseConnection>(path, access); }, 1,
               openWriter(path, m_checkpointer, access)),
      m_readers(
          [path, access] {
              auto reader = std::make_unique<DatabaseConnection>(path, access);
              // Readers also get query_only, so a read unit cannot write even in a read-write
              // pool.
              reader->execute(QStringLiteral("PRAGMA query_only = ON"));
              return reader;
          },
          maxReaders) {}

DatabasePool::~DatabasePool() = default;

void DatabasePool::runWrite(const Work& work, bool suspendForeignKeys) {
    m_writer.run([&](DatabaseConnection& db) {
        // Enforcement can only change outside a transaction.
        if (suspendForeignKeys)
            db.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        try {
            // IMMEDIATE takes the write lock at BEGIN, so a conflict shows up there as busy rather
            // than partway through the unit.
            db.execute(QStringLiteral("BEGIN IMMEDIATE"));
            try {
                work(db);
                // foreign_key_check returns a row for each broken reference, so any row fails the
                // unit, and the throw rolls it back.
                if (suspendForeignKeys &&
                    db.prepare(QStringLiteral("PRAGMA foreign_key_check")).next())
                    throw Error(QStringLiteral("The database violates a foreign key."));
                db.execute(QStringLiteral("COMMIT"));
            } catch (...) {
                rollBack(db);
                throw;
            }
        } catch (...) {
            // Enforcement is turned back on along every failure path, so the next unit on this
            // connection starts with foreign keys on.
            if (suspendForeignKeys)
                restoreForeignKeys(db);
            throw;
        }
        if (suspendForeignKeys)
            db.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    });
}

void DatabasePool::runRead(const Work& work) {
    m_readers.run([&](DatabaseConnection& db) {
        // The unit reads from one snapshot, taken at its first read, until COMMIT.
        db.execute(QStringLiteral("BEGIN DEFERRED"));
        try {
            work(db);
            db.execute(QStringLiteral("COMMIT"));
        } catch (...) {
            rollBack(db);
            throw;
        }
    });
}

} // namespace varnet
