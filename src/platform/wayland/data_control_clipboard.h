#pragma once

#include "platform/wayland/data_control_protocol.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

struct wl_callback;

namespace varnet {

class WaylandConnection;

// The clipboard of the first seat through data-control, on the connection's thread. Every new
// selection is fetched once, its MIME types first and then the storable representations
// through pipes, and handed over as one finished set; a newer selection abandons the transfer
// in progress, so a source that never answers, never stops, or dies mid-way holds up nothing
// after it. Our own writes are served from memory.
class DataControlClipboard {
public:
    struct Content {
        uint64_t generation = 0; // one per selection event; 0 for the one there was at start
        QStringList types;       // the offered MIME types, in the owner's order
        std::vector<std::pair<QString, QByteArray>> data; // transferred types with bytes
        // Our own write taking effect: every set reported before it is older than the write.
        bool own = false;
    };
    // Called on the connection's thread with every fetched set, and once for each of our own
    // writes as it is sent.
    using Deliver = std::function<void(Content)>;

    // How long a transfer may go without progress before its source counts as hung.
    static constexpr std::chrono::milliseconds kTransferTimeout{1000};
    // How long a reader of our own write may go without taking bytes before we give up on it.
    static constexpr std::chrono::milliseconds kServeTimeout{5000};
    // Larger representations are not kept; the history's byte budget could never hold them.
    static constexpr int64_t kMaxRepresentationBytes = 512ll * 1024 * 1024;

    // Binds the manager the compositor offers (ext before wlr); throws Error when it offers
    // neither or has no seat.
    DataControlClipboard(std::shared_ptr<WaylandConnection> connection, Deliver deliver);
    ~DataControlClipboard();
    DataControlClipboard(const DataControlClipboard&) = delete;
    DataControlClipboard& operator=(const DataControlClipboard&) = delete;

    // The data-control global in use, for the log.
    const char* protocolName() const { return m_protocol->managerName; }

    // Puts one source offering every representation (MIME type, bytes) on the clipboard; from
    // any thread.
    void setSelection(std::vector<std::pair<QString, QByteArray>> representations);
    // The same for the primary selection, which Shift+Insert and middle-click paste; it is
    // never read back. Nothing happens where the compositor's data-control has none.
    void setPrimarySelection(std::vector<std::pair<QString, QByteArray>> representations);
    bool hasPrimarySelection() const { return m_hasPrimarySelection; }
    // From any thread. While paused no source is asked for anything: a transfer under way is
    // abandoned undelivered, and selections made meanwhile are dropped unread.
    void setPaused(bool paused);

    // The protocol to use on a connection: ext when offered, else wlr; nullptr for neither.
    static const DataControlProtocol* offeredProtocol(const WaylandConnection& connection);

private:
    struct Transfer;
    struct Serving;
    using Representations = std::vector<std::pair<QString, QByteArray>>;

    static void onDataOffer(void* data, wl_proxy* device, wl_proxy* offer);
    static void onSelection(void* data, wl_proxy* device, wl_proxy* offer);
    static void onFinished(void* data, wl_proxy* device);
    static void onPrimarySelection(void* data, wl_proxy* device, wl_proxy* offer);
    static void onOffer(void* data, wl_proxy* offer, const char* mimeType);
    static void onSend(void* data, wl_proxy* source, const char* mimeType, int32_t fd);
    static void onCancelled(void* data, wl_proxy* source);
    static void onDeviceSynced(void* data, wl_callback* callback, uint32_t);

    void takeSelection(wl_proxy* offer);
    void readNext();
    void readReady();
    void finishTransfer();
    void abandonTransfer();
    void dropOffer(wl_proxy* offer);
    void install();
    void installPrimary();
    void serve(const std::shared_ptr<const Representations>& served, const QString& mimeType,
               int fd);
    void writeReady(int key);
    void endServing(int key);

    std::shared_ptr<WaylandConnection> m_connection;
    const DataControlProtocol* m_protocol = nullptr;
    Deliver m_deliver;
    wl_proxy* m_manager = nullptr;
    wl_proxy* m_device = nullptr;
    bool m_hasPrimarySelection = false;
    wl_callback* m_deviceSync = nullptr; // answered once the device's first events are in
    // Offers announced and not yet made the selection, with their types.
    std::map<wl_proxy*, QStringList> m_offers;
    uint64_t m_generation = 0;
    bool m_reported = false;
    bool m_paused = false;
    std::unique_ptr<Transfer> m_transfer;
    // Our own source and what it serves; the marker type names it as ours.
    wl_proxy* m_source = nullptr;
    std::shared_ptr<const Representations> m_served;
    QByteArray m_ownMarker;
    // Our own primary selection, the same way.
    wl_proxy* m_primarySource = nullptr;
    std::shared_ptr<const Representations> m_primaryServed;
    std::map<int, Serving> m_serving; // by a key of our own
    int m_nextServing = 1;
};

} // namespace varnet
