#include "storage/wal_checkpointer.h"

#include "core/error.h"
#include "core/logging.h"
#include "storage/database_connection.h"

#include <memory>
#include <sqlite3.h>

namespace varnet {

namespace {
// SQLite's own default threshold for automatic checkpoints, in pages.
constexpr int kCheckpointPages = 1000;
} // namespace

WalCheckpointer::WalCheckpointer(const QString& path)
    : m_path(path), m_thread([this] { loop(); }) {}

WalCheckpointer::~WalCheckpointer() {
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void WalCheckpointer::watch(sqlite3* writer) {
    sqlite3_wal_autocheckpoint(writer, 0);
    sqlite3_wal_hook(writer, &WalCheckpointer::onCommit, this);
}

int WalCheckpointer::onCommit(void* self, sqlite3*, const char*, int pages) {
    if (pages >= kCheckpointPages) {
        auto* checkpointer = static_cast<WalCheckpointer*>(self);
        {
            std::lock_guard lock(checkpointer->m_lock);
            checkpointer->m_due = true;
        }
        checkpointer->m_wake.notify_one();
    }
    return SQLITE_OK;
}

void WalCheckpointer::loop() {
    std::unique_ptr<DatabaseConnection> connection;
    for (;;) {
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [this] { return m_stopping || m_due; });
            if (m_stopping)
                return;
            m_due = false;
        }
        try {
            if (!connection)
                connection = std::make_unique<DatabaseConnection>(m_path);
            connection->text(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        } catch (const Error& error) {
            // The log keeps growing until a later checkpoint succeeds; nothing is lost.
            qCWarning(log::store, "checkpoint failed: %s", error.what());
        }
    }
}

} // namespace varnet
