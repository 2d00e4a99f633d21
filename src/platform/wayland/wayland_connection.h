#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_interface;

namespace varnet {

// A Wayland connection of our own, independent of the toolkit's, with one thread that reads and
// dispatches its events. The Wayland services bind their globals before start() and do all
// their protocol work on that thread: in the listeners, in posted tasks and in watches on
// descriptors such as the pipes of a clipboard transfer.
class WaylandConnection {
public:
    using Clock = std::chrono::steady_clock;

    // A descriptor the thread polls: `ready` runs with the returned events; `expired` runs
    // once the deadline passes first. A watch is removed by its callbacks or by removeWatch().
    struct Watch {
        int fd = -1;
        short events = 0;
        Clock::time_point deadline = Clock::time_point::max();
        std::function<void(short revents)> ready;
        std::function<void()> expired;
    };

    // Connects to the named display (WAYLAND_DISPLAY when empty) and lists its globals;
    // nothing when no compositor answers there.
    static std::unique_ptr<WaylandConnection> open(const QByteArray& name = {});
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    QString displayName() const { return m_name; }
    // The highest version of a global the compositor offers; 0 when it offers none.
    uint32_t version(const char* interface) const;
    // Binds a global at the lower of its offered version and maxVersion; nullptr when it is
    // not offered. Only before start().
    void* bind(const char* interface, const wl_interface* type, uint32_t maxVersion);
    // The first seat, bound on open; nullptr when there is none.
    wl_seat* seat() const { return m_seat; }
    // The seat's capabilities (WL_SEAT_CAPABILITY_*) as the compositor last announced them.
    uint32_t seatCapabilities() const { return m_seatCapabilities; }
    wl_display* display() const { return m_display; }

    void start();
    // Runs a task on the connection's thread; from any thread. Before start() it waits for the
    // thread; after the thread ended it runs at once on the caller's thread.
    void post(std::function<void()> task);
    // Runs a task on the connection's thread and waits for it; runs it here when the thread
    // is not running (not started, stopped, or the compositor went away).
    void runAndWait(const std::function<void()>& task);
    bool onThread() const { return std::this_thread::get_id() == m_thread.get_id(); }
    bool isLost() const { return m_lost; }

    // On the connection's thread only.
    int addWatch(Watch watch);
    void removeWatch(int id);
    void setDeadline(int id, Clock::time_point deadline);

    // Called on the connection's thread once the compositor is gone.
    std::function<void()> onLost;
    // Called on the connection's thread when the seat's capabilities change (a keyboard
    // appearing, say). Set before start().
    std::function<void(uint32_t capabilities)> onSeatCapabilities;

private:
    WaylandConnection(wl_display* display, QString name);
    void run();
    bool dispatchOnce();
    void runTasks();
    void lose(const char* why);
    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version);
    static void globalRemove(void* data, wl_registry* registry, uint32_t name);
    static void seatCapabilitiesChanged(void* data, wl_seat* seat, uint32_t capabilities);

    struct Global {
        uint32_t name = 0;
        uint32_t version = 0;
    };

    wl_display* m_display;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    QString m_name;
    std::map<QByteArray, Global> m_globals;
    int m_wake = -1; // eventfd that interrupts the thread's poll
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_lost{false};
    std::atomic<uint32_t> m_seatCapabilities{0};
    std::mutex m_tasksMutex;
    std::vector<std::function<void()>> m_tasks;
    std::map<int, Watch> m_watches;
    int m_nextWatch = 1;
};

} // namespace varnet
