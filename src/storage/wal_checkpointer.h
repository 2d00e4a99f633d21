#pragma once

#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

namespace varnet {

// Keeps the write-ahead log small from a thread of its own, so that no checkpoint (and its
// fsync) is paid inside a write unit. The writer connection reports the log's length after
// every commit:
// - past kPassivePages a passive checkpoint copies what no reader still needs, never waiting;
// - past kRestartPages readers have kept the log from being reused for too long, and a
//   restarting checkpoint waits briefly for them so that the next write starts the log over;
// - once the writer has been idle for a moment, a truncating checkpoint empties the file.
class WalCheckpointer {
public:
    static constexpr int kPassivePages = 1000;
    static constexpr int kRestartPages = 2000;
    static constexpr std::chrono::milliseconds kIdle{1000};

    explicit WalCheckpointer(const QString& path);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Turns off the connection's own checkpoints and reports its commits here.
    void watch(sqlite3* writer);

private:
    enum class Mode { none, passive, restart, truncate };

    static int onCommit(void* self, sqlite3*, const char*, int pages);
    void loop();
    // The next checkpoint to run, once one is due; none when stopping.
    Mode next();

    QString m_path;
    std::mutex m_lock;
    std::condition_variable m_wake;
    Mode m_due = Mode::none;
    // A commit has left frames in the log since the last truncation.
    bool m_unsettled = false;
    std::chrono::steady_clock::time_point m_lastCommit;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace varnet
