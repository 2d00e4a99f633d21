#pragma once

#include "storage/database_connection.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace varnet {

// Up to maxThreads threads, each with its own connection, taking work from one queue in
// submission order. Threads and their connections are created when work waits and every
// existing thread is busy.
class ConnectionThreads {
public:
    using Work = std::function<void(DatabaseConnection&)>;
    using Open = std::function<std::unique_ptr<DatabaseConnection>()>;

    // first, when given, is the first thread's connection (opened by the caller so that its
    // failure reaches the caller at once).
    ConnectionThreads(Open open, int maxThreads, std::unique_ptr<DatabaseConnection> first = {});
    ~ConnectionThreads();
    ConnectionThreads(const ConnectionThreads&) = delete;
    ConnectionThreads& operator=(const ConnectionThreads&) = delete;

    // Runs the work on one of the threads and waits; its exception reaches the caller.
    void run(const Work& work);

private:
    struct Task {
        const Work* work;
        std::promise<void>* done;
    };

    void loop(std::unique_ptr<DatabaseConnection> connection);

    Open m_open;
    size_t m_maxThreads;
    std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<Task> m_queue;
    size_t m_idle = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace varnet
