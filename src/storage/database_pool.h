#pragma once

#include "storage/database_connection.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

namespace varnet {

// The open database: one writer connection on its own thread, running write units one at a
// time in submission order, and up to maxReaders reader connections for read units, which
// see one consistent state each and never wait for a write.
class DatabasePool {
public:
    using Work = std::function<void(DatabaseConnection&)>;

    // Opens the writer connection (creating the file when missing). Throws Error on failure.
    explicit DatabasePool(const QString& path, int maxReaders = 5);
    ~DatabasePool();
    DatabasePool(const DatabasePool&) = delete;
    DatabasePool& operator=(const DatabasePool&) = delete;

    // Runs the work in one transaction on the writer thread and waits for it: committed when
    // it returns, rolled back when it throws (the exception reaches the caller). With
    // suspendForeignKeys, enforcement is off for the unit and integrity is checked before the
    // commit. Must not be called from inside another unit.
    template <typename F> auto write(F&& work, bool suspendForeignKeys = false) {
        return unit(std::forward<F>(work), [&](const Work& w) { runWrite(w, suspendForeignKeys); });
    }

    // Runs the work in a read-only transaction on a reader connection, on the calling thread.
    template <typename F> auto read(F&& work) {
        return unit(std::forward<F>(work), [&](const Work& w) { runRead(w); });
    }

private:
    template <typename F, typename Runner> auto unit(F&& work, Runner&& runner) {
        using Result = std::invoke_result_t<F&, DatabaseConnection&>;
        if constexpr (std::is_void_v<Result>) {
            runner(Work([&](DatabaseConnection& db) { work(db); }));
        } else {
            std::optional<Result> result;
            runner(Work([&](DatabaseConnection& db) { result.emplace(work(db)); }));
            return std::move(*result);
        }
    }

    void runWrite(const Work& work, bool suspendForeignKeys);
    void runRead(const Work& work);
    void writerLoop();

    QString m_path;
    int m_maxReaders;

    std::unique_ptr<DatabaseConnection> m_writer;
    std::mutex m_writeLock;
    std::condition_variable m_writeReady;
    std::deque<std::function<void()>> m_writeQueue;
    bool m_stopping = false;
    std::thread m_writerThread;

    std::mutex m_readLock;
    std::condition_variable m_readerFree;
    std::vector<std::unique_ptr<DatabaseConnection>> m_idleReaders;
    int m_openReaders = 0;
};

} // namespace varnet
