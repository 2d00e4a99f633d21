#pragma once

#include <QString>
#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

namespace varnet {

// Copies the write-ahead log back into the database on a thread of its own, so that the
// checkpoint (and its fsync) is not paid inside a write unit. The writer connection reports
// the log's size after every commit; past a threshold this thread runs a passive checkpoint,
// which never blocks readers or the writer.
class WalCheckpointer {
public:
    explicit WalCheckpointer(const QString& path);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Turns off the connection's own checkpoints and reports its commits here.
    void watch(sqlite3* writer);

private:
    static int onCommit(void* self, sqlite3*, const char*, int pages);
    void loop();

    QString m_path;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_due = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace varnet
