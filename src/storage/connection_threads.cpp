/*
 * Runs submitted work on a growing set of threads that share one queue guarded by m_lock. run
 * queues pointers to the caller's work and promise, then blocks on the future, so both outlive the
 * task. Each thread, in loop, waits on m_ready, takes the oldest task and runs it on its own
 * connection. The destructor sets m_stopping and joins every thread once the queue is drained.
 */
#include "storage/connection_threads.h"

namespace varnet {

ConnectionThreads::ConnectionThreads(Open open, int maxThreads,
                                     std::unique_ptr<DatabaseConnection> first)
    : m_open(std::move(open)), m_maxThreads(static_cast<size_t>(std::max(1, maxThreads))) {
    if (first)
        m_threads.emplace_back(
            [this, connection = std::move(first)]() mutable { loop(std::move(connection)); });
}

ConnectionThreads::~ConnectionThreads() {
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_ready.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void ConnectionThreads::run(const Work& work) {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    {
        std::lock_guard lock(m_lock);
        m_queue.push_back({&work, &done});
        // A thread is added only when queued tasks outnumber idle threads and the cap allows. For
        // example, with maxThreads 5, three threads of which two are idle, and three queued tasks,
        // a fourth thread starts.
        if (m_idle < m_queue.size() && m_threads.size() < m_maxThreads)
            m_threads.emplace_back([this] { loop(nullptr); });
    }
    m_ready.notify_one();
    finished.get();
}

void ConnectionThreads::loop(std::unique_ptr<DatabaseConnection> connection) {
    for (;;) {
        Task task{};
        {
            std::unique_lock lock(m_lock);
            ++m_idle;
            m_ready.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            --m_idle;
            // Work already queued is finished before the threads end.
            if (m_queue.empty())
                return;
            task = m_queue.front();
            m_queue.pop_front();
        }
        try {
            // A failed open reaches only this task's caller as its exception; connection stays
            // null, so the next task this thread takes tries to open again.
            if (!connection)
                connection = m_open();
            (*task.work)(*connection);
            task.done->set_value();
        } catch (...) {
            task.done->set_exception(std::current_exception());
        }
    }
}

} // namespace varnet
