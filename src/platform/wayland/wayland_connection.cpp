#include "platform/wayland/wayland_connection.h"

#include "core/logging.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

namespace varnet {

std::unique_ptr<WaylandConnection> WaylandConnection::open(const QByteArray& name) {
    wl_display* display = wl_display_connect(name.isEmpty() ? nullptr : name.constData());
    if (!display)
        return nullptr;
    const QByteArray shown = name.isEmpty() ? qgetenv("WAYLAND_DISPLAY") : name;
    std::unique_ptr<WaylandConnection> connection(
        new WaylandConnection(display, QString::fromUtf8(shown.isEmpty() ? "wayland-0" : shown)));
    static const wl_registry_listener listener = {&WaylandConnection::global,
                                                  &WaylandConnection::globalRemove};
    connection->m_registry = wl_display_get_registry(display);
    wl_registry_add_listener(connection->m_registry, &listener, connection.get());
    if (wl_display_roundtrip(display) < 0)
        return nullptr;
    if (connection->version("wl_seat") > 0) {
        connection->m_seat =
            static_cast<wl_seat*>(connection->bind("wl_seat", &wl_seat_interface, 1));
        static const wl_seat_listener seatListener = {&WaylandConnection::seatCapabilitiesChanged,
                                                      [](void*, wl_seat*, const char*) {}};
        wl_seat_add_listener(connection->m_seat, &seatListener, connection.get());
        // The capabilities come right after the bind: wait for them.
        if (wl_display_roundtrip(display) < 0)
            return nullptr;
    }
    return connection;
}

WaylandConnection::WaylandConnection(wl_display* display, QString name)
    : m_display(display), m_name(std::move(name)) {
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

WaylandConnection::~WaylandConnection() {
    m_stop = true;
    if (m_thread.joinable()) {
        const uint64_t one = 1;
        (void)!write(m_wake, &one, sizeof one);
        m_thread.join();
    }
    if (m_seat)
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(m_seat));
    if (m_registry)
        wl_registry_destroy(m_registry);
    wl_display_disconnect(m_display);
    close(m_wake);
}

void WaylandConnection::global(void* data, wl_registry*, uint32_t name, const char* interface,
                               uint32_t version) {
    auto* self = static_cast<WaylandConnection*>(data);
    const QByteArray key(interface);
    // Several seats: the first one is the user's.
    if (!self->m_globals.count(key))
        self->m_globals[key] = {name, version};
}

void WaylandConnection::globalRemove(void*, wl_registry*, uint32_t) {}

void WaylandConnection::seatCapabilitiesChanged(void* data, wl_seat*, uint32_t capabilities) {
    auto* self = static_cast<WaylandConnection*>(data);
    self->m_seatCapabilities = capabilities;
    if (self->onSeatCapabilities)
        self->onSeatCapabilities(capabilities);
}

uint32_t WaylandConnection::version(const char* interface) const {
    const auto it = m_globals.find(QByteArray(interface));
    return it == m_globals.end() ? 0 : it->second.version;
}

void* WaylandConnection::bind(const char* interface, const wl_interface* type,
                              uint32_t maxVersion) {
    const auto it = m_globals.find(QByteArray(interface));
    if (it == m_globals.end())
        return nullptr;
    return wl_registry_bind(m_registry, it->second.name, type,
                            std::min(it->second.version, maxVersion));
}

void WaylandConnection::start() {
    if (m_thread.joinable())
        return;
    m_running = true;
    m_thread = std::thread([this] { run(); });
}

void WaylandConnection::post(std::function<void()> task) {
    {
        std::unique_lock lock(m_tasksMutex);
        // Once the thread has ended nothing would run it: it runs here.
        if (!m_running && m_thread.joinable()) {
            lock.unlock();
            task();
            return;
        }
        m_tasks.push_back(std::move(task));
    }
    const uint64_t one = 1;
    (void)!write(m_wake, &one, sizeof one);
}

void WaylandConnection::runAndWait(const std::function<void()>& task) {
    if (onThread()) {
        task();
        return;
    }
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    {
        // The thread runs what is still queued when it ends, so nothing posted is lost.
        std::lock_guard lock(m_tasksMutex);
        if (!m_running) {
            task();
            return;
        }
        m_tasks.push_back([&] {
            task();
            std::lock_guard doneLock(mutex);
            done = true;
            doneChanged.notify_one();
        });
    }
    const uint64_t one = 1;
    (void)!write(m_wake, &one, sizeof one);
    std::unique_lock lock(mutex);
    doneChanged.wait(lock, [&] { return done; });
}

int WaylandConnection::addWatch(Watch watch) {
    const int id = m_nextWatch++;
    m_watches.emplace(id, std::move(watch));
    return id;
}

void WaylandConnection::removeWatch(int id) {
    m_watches.erase(id);
}

void WaylandConnection::setDeadline(int id, Clock::time_point deadline) {
    if (auto it = m_watches.find(id); it != m_watches.end())
        it->second.deadline = deadline;
}

void WaylandConnection::run() {
    // Writing to a reader that went away must fail with EPIPE, not end the process.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    while (!m_stop && dispatchOnce()) {
    }
    {
        std::lock_guard lock(m_tasksMutex);
        m_running = false;
    }
    runTasks();
}

void WaylandConnection::runTasks() {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(m_tasksMutex);
        tasks.swap(m_tasks);
    }
    for (auto& task : tasks)
        task();
}

void WaylandConnection::lose(const char* why) {
    if (m_lost.exchange(true))
        return;
    qCWarning(log::capture, "Wayland connection to %s lost: %s; the history stays as it is",
              qUtf8Printable(m_name), why);
    if (onLost)
        onLost();
}

bool WaylandConnection::dispatchOnce() {
    while (wl_display_prepare_read(m_display) != 0) {
        if (wl_display_dispatch_pending(m_display) < 0) {
            lose(std::strerror(wl_display_get_error(m_display)));
            return false;
        }
    }
    bool flushPending = false;
    if (wl_display_flush(m_display) < 0) {
        if (errno != EAGAIN) {
            wl_display_cancel_read(m_display);
            lose(std::strerror(errno));
            return false;
        }
        flushPending = true;
    }

    std::vector<pollfd> fds;
    std::vector<int> ids;
    fds.push_back({wl_display_get_fd(m_display), short(POLLIN | (flushPending ? POLLOUT : 0)), 0});
    fds.push_back({m_wake, POLLIN, 0});
    Clock::time_point nearest = Clock::time_point::max();
    for (const auto& [id, watch] : m_watches) {
        fds.push_back({watch.fd, watch.events, 0});
        ids.push_back(id);
        nearest = std::min(nearest, watch.deadline);
    }
    int timeout = -1;
    if (nearest != Clock::time_point::max()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(nearest - Clock::now()).count();
        timeout = int(std::clamp<long long>(left + 1, 0, 60'000));
    }
    if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
        wl_display_cancel_read(m_display);
        lose(std::strerror(errno));
        return false;
    }

    const short displayEvents = fds[0].revents;
    if (displayEvents & POLLIN) {
        if (wl_display_read_events(m_display) < 0) {
            lose(std::strerror(errno));
            return false;
        }
    } else {
        wl_display_cancel_read(m_display);
        if (displayEvents & (POLLERR | POLLHUP | POLLNVAL)) {
            lose("the compositor closed the connection");
            return false;
        }
    }
    if (wl_display_dispatch_pending(m_display) < 0) {
        lose(std::strerror(wl_display_get_error(m_display)));
        return false;
    }
    if (fds[1].revents & POLLIN) {
        uint64_t count = 0;
        (void)!read(m_wake, &count, sizeof count);
    }
    runTasks();

    // Callbacks may add and remove watches, so each is looked up again before it runs.
    const Clock::time_point now = Clock::now();
    for (size_t i = 0; i < ids.size(); ++i) {
        const auto it = m_watches.find(ids[i]);
        if (it == m_watches.end())
            continue;
        if (fds[i + 2].revents != 0) {
            auto ready = it->second.ready;
            ready(fds[i + 2].revents);
        } else if (it->second.deadline <= now) {
            auto expired = std::move(it->second.expired);
            m_watches.erase(it);
            if (expired)
                expired();
        }
    }
    return true;
}

} // namespace varnet
