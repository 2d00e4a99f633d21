#pragma once

#include "storage/connection_threads.h"
#include "storage/database_connection.h"
#include "storage/wal_checkpointer.h"

#include <functional>
#include <optional>
#include <type_traits>

namespace varnet {

// The open database: one writer connection on its own thread, running write units one at a
// time in submission order, and up to maxReaders reader threads with their own connections
// for read units, which see one consistent state each and never wait for a write.
class DatabasePool {
public:
    using Work = std::function<void(DatabaseConnection&)>;

    // Opens the writer connection (creating the file when missing). Throws Error on failure.
    // A read-only pool creates nothing and its "writer" refuses every change.
    explicit DatabasePool(const QString& path, int maxReaders = 5,
                          DatabaseAccess access = DatabaseAccess::readWrite);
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

    // Runs the work in a read-only transaction on one of the reader threads and waits for it.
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

    // Declared first: the writer reports its commits to it until the writer is gone.
    WalCheckpointer m_checkpointer;
    ConnectionThreads m_writer;
    ConnectionThreads m_readers;
};

} // namespace varnet
