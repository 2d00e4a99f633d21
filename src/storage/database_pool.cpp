#include "storage/database_pool.h"

#include "core/error.h"

#include <QFile>
#include <fcntl.h>
#include <future>
#include <unistd.h>

namespace varnet {

namespace {

// History files are private. SQLite gives its journal files the database file's mode, so a new
// database starts as an empty file (which SQLite takes for an empty database) made 0600.
QString privateFile(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    return path;
}

} // namespace

DatabasePool::DatabasePool(const QString& path, int maxReaders)
    : m_path(path), m_maxReaders(maxReaders),
      m_writer(std::make_unique<DatabaseConnection>(privateFile(path))) {
    m_writerThread = std::thread([this] { writerLoop(); });
}

DatabasePool::~DatabasePool() {
    {
        std::lock_guard lock(m_writeLock);
        m_stopping = true;
    }
    m_writeReady.notify_all();
    m_writerThread.join();
}

void DatabasePool::writerLoop() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_writeLock);
            m_writeReady.wait(lock, [this] { return m_stopping || !m_writeQueue.empty(); });
            if (m_writeQueue.empty())
                return;
            task = std::move(m_writeQueue.front());
            m_writeQueue.pop_front();
        }
        task();
    }
}

void DatabasePool::runWrite(const Work& work, bool suspendForeignKeys) {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    auto task = [&] {
        DatabaseConnection& db = *m_writer;
        try {
            // Enforcement can only change outside a transaction.
            if (suspendForeignKeys)
                db.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
            db.execute(QStringLiteral("BEGIN IMMEDIATE"));
            try {
                work(db);
                if (suspendForeignKeys &&
                    db.prepare(QStringLiteral("PRAGMA foreign_key_check")).next())
                    throw Error(QStringLiteral("The database violates a foreign key."));
                db.execute(QStringLiteral("COMMIT"));
            } catch (...) {
                try {
                    db.execute(QStringLiteral("ROLLBACK"));
                } catch (const Error&) {
                    // SQLite may already have rolled back on its own (for instance on a full disk).
                }
                throw;
            }
            if (suspendForeignKeys)
                db.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
            done.set_value();
        } catch (...) {
            if (suspendForeignKeys) {
                try {
                    db.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
                } catch (const Error&) {
                }
            }
            done.set_exception(std::current_exception());
        }
    };
    {
        std::lock_guard lock(m_writeLock);
        m_writeQueue.emplace_back(task);
    }
    m_writeReady.notify_one();
    finished.get();
}

void DatabasePool::runRead(const Work& work) {
    std::unique_ptr<DatabaseConnection> reader;
    {
        std::unique_lock lock(m_readLock);
        m_readerFree.wait(
            lock, [this] { return !m_idleReaders.empty() || m_openReaders < m_maxReaders; });
        if (!m_idleReaders.empty()) {
            reader = std::move(m_idleReaders.back());
            m_idleReaders.pop_back();
        } else {
            ++m_openReaders;
        }
    }
    auto giveBack = [this](std::unique_ptr<DatabaseConnection> connection) {
        {
            std::lock_guard lock(m_readLock);
            if (connection)
                m_idleReaders.push_back(std::move(connection));
            else
                --m_openReaders;
        }
        m_readerFree.notify_one();
    };
    try {
        if (!reader) {
            reader = std::make_unique<DatabaseConnection>(m_path);
            reader->execute(QStringLiteral("PRAGMA query_only = ON"));
        }
        reader->execute(QStringLiteral("BEGIN DEFERRED"));
    } catch (...) {
        giveBack(nullptr);
        throw;
    }
    try {
        work(*reader);
        reader->execute(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            reader->execute(QStringLiteral("ROLLBACK"));
        } catch (const Error&) {
        }
        giveBack(std::move(reader));
        throw;
    }
    giveBack(std::move(reader));
}

} // namespace varnet
