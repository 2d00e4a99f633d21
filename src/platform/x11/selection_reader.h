#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <xcb/xcb.h>

namespace varnet {

// Transfers the CLIPBOARD selection on a connection and a thread of its own, so that a slow,
// huge or hung owner never blocks the application's event loop. Each owner change is fetched
// once (targets, then the storable representations) and handed over as one finished set; a
// newer owner change abandons the transfer in progress.
class SelectionReader {
public:
    struct Content {
        uint64_t generation = 0; // one per owner change
        uint32_t owner = 0;      // the owning window; 0 when the selection has no owner
        QStringList targets;     // as offered, in the owner's order
        std::vector<std::pair<QString, QByteArray>> data; // transferred targets with bytes
    };
    // Called on the reader's thread with every fetched set.
    using Deliver = std::function<void(Content)>;

    // How long a transfer may go without progress before the owner counts as hung.
    static constexpr std::chrono::milliseconds kTransferTimeout{1000};
    // An offer that read back empty is fetched again for this long after its owner change.
    static constexpr std::chrono::milliseconds kRetryWindow{2000};
    static constexpr std::chrono::milliseconds kRetryDelay{150};
    // Larger representations are not kept; the history's byte budget could never hold them.
    static constexpr int64_t kMaxRepresentationBytes = 512ll * 1024 * 1024;
    // Atom names kept between owner changes.
    static constexpr qsizetype kMaxCachedAtoms = 4096;

    // Opens its own connection to the display; throws Error when that fails or the server has
    // no XFIXES extension.
    SelectionReader(const QByteArray& displayName, Deliver deliver);
    ~SelectionReader();
    SelectionReader(const SelectionReader&) = delete;
    SelectionReader& operator=(const SelectionReader&) = delete;

    // Changes made by this window (our own writes) are reported without a transfer.
    void setOwnWindow(uint32_t window) { m_ownWindow = window; }
    // From any thread. While paused no owner is asked for anything: a transfer under way is
    // abandoned undelivered, and owner changes up to the resume are never fetched. Returns the
    // generation of the latest owner change seen before.
    uint64_t setPaused(bool paused);
    // The generation of the latest owner change seen.
    uint64_t generation() const { return m_generation; }

private:
    using Clock = std::chrono::steady_clock;
    struct Change {
        uint32_t owner = 0;
        uint32_t timestamp = 0;
        uint64_t generation = 0;
    };

    void run();
    // Takes a pause or a resume asked for from another thread.
    void followPause();
    void fetch(const Change& change);
    // The bytes of one target; nothing on refusal, time-out, stop or a newer owner change.
    std::optional<QByteArray> convert(uint32_t target, uint32_t timestamp);
    std::optional<QByteArray> receiveIncrementally();
    // The next event before the deadline; nullptr on time-out or stop. Owner changes are taken
    // here and end every wait.
    xcb_generic_event_t* nextEvent(Clock::time_point deadline);
    bool takeOwnerChange(const xcb_generic_event_t* event);
    uint32_t atom(const QString& name);
    // The atoms of the marker targets, looked for in the whole of an offer.
    std::vector<uint32_t> markerAtoms();
    // The names of the atoms in their order; atoms the server does not know are left out.
    // Empty when a newer owner change interrupted the lookup.
    QStringList atomNames(const std::vector<uint32_t>& atoms);
    void takeQueuedOwnerChanges();
    void remember(uint32_t atom, const QString& name);
    bool interrupted() const { return m_stop || m_paused || m_pending.has_value(); }
    void wake();

    Deliver m_deliver;
    xcb_connection_t* m_connection = nullptr;
    uint32_t m_window = 0;
    uint32_t m_clipboard = 0;
    uint32_t m_property = 0;
    uint32_t m_incr = 0;
    uint8_t m_xfixesEvent = 0;
    int m_wakePipe[2] = {-1, -1};
    std::atomic<uint64_t> m_generation{0};
    // Owner changes up to this generation happened while paused (reader thread only).
    uint64_t m_skipUpTo = 0;
    // Asked for from any thread; followed by the reader thread in m_pausedHere.
    std::atomic<bool> m_paused{false};
    bool m_pausedHere = false;
    std::optional<Change> m_pending;
    QHash<QString, uint32_t> m_atoms;
    QHash<uint32_t, QString> m_names;
    std::atomic<uint32_t> m_ownWindow{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace varnet
