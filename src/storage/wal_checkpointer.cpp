/*
 * Runs write-ahead log checkpoints on a thread that the constructor starts and the destructor
 * stops and joins. The writer's commit hook records each commit under m_lock, marks a mode as due
 * and wakes the thread. loop asks next() for work; next() blocks on m_wake until a mode is due,
 * the idle time after the last commit has passed, or stopping is set. Checkpoints run on a
 * separate connection to the same path, which is opened on the first checkpoint and kept for the
 * thread's life.
 */
#include "storage/wal_checkpointer.h"

#include "core/error.h"
#include "core/logging.h"
#include "storage/database_connection.h"

#include <memory>
#include <sqlite3.h>

namespace varnet {

namespace {

// How long a checkpoint may wait for readers: a restart holds up the writer meanwhile, so it
// is short; a truncation when idle only tries briefly and comes back later.
constexpr int kRestartWaitMs = 1000;
constexpr int kTruncateWaitMs = 100;

} // namespace

WalCheckpointer::WalCheckpointer(const QString& path)
    : m_path(path), m_thread([this] { loop(); }) {}

WalCheckpointer::~WalCheckpointer() {
    {
        std::lock_guard lock(m_lock);
        // Setting the flag under the lock before notifying means next() cannot miss it between its
        // check and its wait.
        m_stopping = true;
    }
    m_wake.notify_all();
    // Joining in the body ends loop before the mutex, condition variable and path are destroyed.
    m_thread.join();
}

void WalCheckpointer::watch(sqlite3* writer) {
    // A threshold of zero turns off SQLite's automatic checkpoint, so commits on the writer no
    // longer pay for one themselves.
    sqlite3_wal_autocheckpoint(writer, 0);
    // The hook keeps a raw pointer to this, so the checkpointer has to outlive the writer
    // connection's commits.
    sqlite3_wal_hook(writer, &WalCheckpointer::onCommit, this);
}

int WalCheckpointer::onCommit(void* self, sqlite3*, const char*, int pages) {
    auto* checkpointer = static_cast<WalCheckpointer*>(self);
    {
        std::lock_guard lock(checkpointer->m_lock);
        checkpointer->m_unsettled = true;
        checkpointer->m_lastCommit = std::chrono::steady_clock::now();
        // With 2500 pages a restart replaces any pending passive checkpoint. With 1200 pages a
        // passive one is set only when nothing is due, so a pending restart is never downgraded.
        if (pages >= kRestartPages)
            checkpointer->m_due = Mode::restart;
        else if (pages >= kPassivePages && checkpointer->m_due == Mode::none)
            checkpointer->m_due = Mode::passive;
    }
    checkpointer->m_wake.notify_one();
    return SQLITE_OK;
}

WalCheckpointer::Mode WalCheckpointer::next() {
    std::unique_lock lock(m_lock);
    for (;;) {
        if (m_stopping)
            return Mode::none;
        if (m_due != Mode::none) {
            const Mode due = m_due;
            m_due = Mode::none;
            return due;
        }
        if (!m_unsettled) {
            m_wake.wait(lock);
            continue;
        }
        // A later commit moves m_lastCommit forward, so after a wake the deadline is computed
        // again and the wait starts over.
        const auto settled = m_lastCommit + kIdle;
        if (std::chrono::steady_clock::now() >= settled) {
            m_unsettled = false;
            return Mode::truncate;
        }
        // The loop checks everything again after each wake, which covers spurious wakeups and
        // commits made during the wait.
        m_wake.wait_until(lock, settled);
    }
}

void WalCheckpointer::loop() {
    std::unique_ptr<DatabaseConnection> connection;
    for (Mode mode = next(); mode != Mode::none; mode = next()) {
        try {
            // A failed open leaves the connection null, so the next due mode tries to open it
            // again.
            if (!connection)
                connection = std::make_unique<DatabaseConnection>(m_path);
        } catch (const Error& error) {
            // The log keeps growing until a later checkpoint succeeds; nothing is lost.
            qCWarning(log::store, "checkpoint failed: %s", error.what());
            continue;
        }
        sqlite3* db = connection->handle();
        // A truncation waits at most 100 ms for readers, and a restart or passive checkpoint at
        // most 1000 ms.
        sqlite3_busy_timeout(db, mode == Mode::truncate ? kTruncateWaitMs : kRestartWaitMs);
        const int sqliteMode = mode == Mode::truncate  ? SQLITE_CHECKPOINT_TRUNCATE
                               : mode == Mode::restart ? SQLITE_CHECKPOINT_RESTART
                                                       : SQLITE_CHECKPOINT_PASSIVE;
        const int code = sqlite3_wal_checkpoint_v2(db, nullptr, sqliteMode, nullptr, nullptr);
        // A busy truncation restarts the idle timer, so another truncation is tried kIdle (1000
        // ms) later. A busy passive or restart checkpoint is not logged; a later commit past a
        // threshold sets a mode again.
        if (code == SQLITE_BUSY && mode == Mode::truncate) {
            // A reader still uses the log: try again after another quiet moment.
            std::lock_guard lock(m_lock);
            m_unsettled = true;
            m_lastCommit = std::chrono::steady_clock::now();
        } else if (code != SQLITE_OK && code != SQLITE_BUSY) {
            qCWarning(log::store, "checkpoint failed: %s", sqlite3_errmsg(db));
        }
    }
}

} // namespace varnet
