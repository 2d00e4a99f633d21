#include "platform/wayland/data_control_clipboard.h"

#include "core/error.h"
#include "core/logging.h"
#include "platform/linux/clipboard_targets.h"
#include "platform/wayland/offer_types.h"
#include "platform/wayland/wayland_connection.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

namespace varnet {

namespace {

constexpr int kMaxTypeNameBytes = 4096;

} // namespace

// One representation being read from the current selection's source.
struct DataControlClipboard::Transfer {
    wl_proxy* offer = nullptr;
    uint64_t generation = 0;
    QStringList types;
    QStringList toRead;
    int next = 0;
    int fd = -1;
    int watch = 0;
    QByteArray bytes;
    Representations data;
};

// One reader of our own write being fed from memory.
struct DataControlClipboard::Serving {
    int fd = -1;
    int watch = 0;
    std::shared_ptr<const Representations> data;
    size_t index = 0;
    qsizetype offset = 0;
};

const DataControlProtocol*
DataControlClipboard::offeredProtocol(const WaylandConnection& connection) {
    if (connection.version(DataControlProtocol::ext().managerName) > 0)
        return &DataControlProtocol::ext();
    if (connection.version(DataControlProtocol::wlr().managerName) > 0)
        return &DataControlProtocol::wlr();
    return nullptr;
}

DataControlClipboard::DataControlClipboard(std::shared_ptr<WaylandConnection> connection,
                                           Deliver deliver)
    : m_connection(std::move(connection)), m_deliver(std::move(deliver)) {
    m_protocol = offeredProtocol(*m_connection);
    if (!m_protocol)
        throw Error(QStringLiteral("the compositor offers no data-control protocol"));
    if (!m_connection->seat())
        throw Error(QStringLiteral("the compositor has no seat"));
    // The type that marks a source as ours: only this process offers it.
    m_ownMarker = "application/x-varnet-source;pid=" + QByteArray::number(qint64(getpid()));
    m_manager = static_cast<wl_proxy*>(
        m_connection->bind(m_protocol->managerName, m_protocol->manager, m_protocol->maxVersion));
    m_device = m_protocol->getDevice(m_manager, m_connection->seat());
    m_hasPrimarySelection = m_protocol->hasPrimarySelection(m_device);
    static const DataControlProtocol::DeviceListener listener = {
        &DataControlClipboard::onDataOffer, &DataControlClipboard::onSelection,
        &DataControlClipboard::onFinished, &DataControlClipboard::onPrimarySelection};
    DataControlProtocol::listen(m_device, &listener, this);
    // The selection there is arrives with the device, except from compositors (KWin) that
    // say nothing when there is none; a round trip tells that the device's events are in.
    m_deviceSync = wl_display_sync(m_connection->display());
    static const wl_callback_listener synced = {&DataControlClipboard::onDeviceSynced};
    wl_callback_add_listener(m_deviceSync, &synced, this);
}

void DataControlClipboard::onDeviceSynced(void* data, wl_callback* callback, uint32_t) {
    auto* self = static_cast<DataControlClipboard*>(data);
    wl_callback_destroy(callback);
    self->m_deviceSync = nullptr;
    if (!self->m_reported)
        self->takeSelection(nullptr);
}

// Everything is torn down on the connection's thread, so no listener runs on a dying object.
DataControlClipboard::~DataControlClipboard() {
    m_connection->runAndWait([this] {
        abandonTransfer();
        for (auto& [key, serving] : m_serving) {
            if (serving.watch)
                m_connection->removeWatch(serving.watch);
            close(serving.fd);
        }
        m_serving.clear();
        for (auto& [offer, types] : m_offers)
            m_protocol->destroyOffer(offer);
        m_offers.clear();
        if (m_deviceSync)
            wl_callback_destroy(m_deviceSync);
        if (m_source)
            m_protocol->destroySource(m_source);
        if (m_primarySource)
            m_protocol->destroySource(m_primarySource);
        if (m_device)
            m_protocol->destroyDevice(m_device);
        if (m_manager)
            m_protocol->destroyManager(m_manager);
        wl_display_flush(m_connection->display());
    });
}

void DataControlClipboard::onDataOffer(void* data, wl_proxy*, wl_proxy* offer) {
    auto* self = static_cast<DataControlClipboard*>(data);
    static const DataControlProtocol::OfferListener listener = {&DataControlClipboard::onOffer};
    DataControlProtocol::listen(offer, &listener, self);
    self->m_offers[offer] = {};
}

void DataControlClipboard::onOffer(void* data, wl_proxy* offer, const char* mimeType) {
    auto* self = static_cast<DataControlClipboard*>(data);
    const auto it = self->m_offers.find(offer);
    if (it == self->m_offers.end())
        return;
    const QByteArray name(mimeType);
    if (name.isEmpty() || name.size() > kMaxTypeNameBytes)
        return;
    offerTypes::add(it->second, QString::fromUtf8(name), QString::fromLatin1(self->m_ownMarker));
}

void DataControlClipboard::onSelection(void* data, wl_proxy*, wl_proxy* offer) {
    static_cast<DataControlClipboard*>(data)->takeSelection(offer);
}

void DataControlClipboard::onPrimarySelection(void* data, wl_proxy*, wl_proxy* offer) {
    // The primary selection is not history; its offer is dropped at once.
    if (offer)
        static_cast<DataControlClipboard*>(data)->dropOffer(offer);
}

void DataControlClipboard::onFinished(void* data, wl_proxy*) {
    auto* self = static_cast<DataControlClipboard*>(data);
    qCWarning(log::capture, "the compositor ended clipboard access; copies are no longer seen");
    self->abandonTransfer();
    self->m_protocol->destroyDevice(self->m_device);
    self->m_device = nullptr;
}

void DataControlClipboard::dropOffer(wl_proxy* offer) {
    if (m_offers.erase(offer))
        m_protocol->destroyOffer(offer);
}

void DataControlClipboard::takeSelection(wl_proxy* offer) {
    // The first report is the selection there already was: generation 0, which is no change.
    if (m_reported)
        ++m_generation;
    m_reported = true;
    abandonTransfer();
    if (!offer) {
        // Cleared to nothing: an empty set, which the monitor waits on and gives up.
        m_deliver(Content{m_generation, {}, {}});
        return;
    }
    const auto it = m_offers.find(offer);
    const QStringList types = it == m_offers.end() ? QStringList() : it->second;
    if (it != m_offers.end())
        m_offers.erase(it);
    if (m_paused || types.contains(QString::fromLatin1(m_ownMarker))) {
        m_protocol->destroyOffer(offer);
        return;
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->offer = offer;
    transfer->generation = m_generation;
    transfer->types = types;
    // With a marker present nothing is read at all.
    transfer->toRead = clipboardTargets::targetsToRead(types);
    m_transfer = std::move(transfer);
    readNext();
}

void DataControlClipboard::readNext() {
    Transfer& t = *m_transfer;
    while (t.next < t.toRead.size()) {
        const QByteArray type = t.toRead[t.next++].toUtf8();
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            qCWarning(log::capture, "no pipe for reading the clipboard: %s", strerror(errno));
            continue;
        }
        // Only our end waits for nothing: many sources write their data with one plain
        // write(), which a non-blocking pipe would cut short at the pipe's capacity.
        fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
        // The request keeps its own copy of the write end; ours closes so that the end of
        // the data shows as end of file.
        m_protocol->receive(t.offer, type.constData(), fds[1]);
        close(fds[1]);
        wl_display_flush(m_connection->display());
        t.fd = fds[0];
        t.bytes.clear();
        WaylandConnection::Watch watch;
        watch.fd = t.fd;
        watch.events = POLLIN;
        watch.deadline = WaylandConnection::Clock::now() + kTransferTimeout;
        watch.ready = [this](short) { readReady(); };
        watch.expired = [this, type] {
            qCInfo(log::capture, "clipboard source sent no %s within %lld ms; skipped",
                   type.constData(), static_cast<long long>(kTransferTimeout.count()));
            m_transfer->watch = 0;
            close(m_transfer->fd);
            m_transfer->fd = -1;
            readNext();
        };
        t.watch = m_connection->addWatch(std::move(watch));
        return;
    }
    finishTransfer();
}

void DataControlClipboard::readReady() {
    Transfer& t = *m_transfer;
    char buffer[65536];
    // A bounded amount per wake-up, so that a source writing without pause cannot keep the
    // thread from seeing the next selection.
    for (int chunk = 0;; ++chunk) {
        if (chunk == 16) {
            m_connection->setDeadline(t.watch, WaylandConnection::Clock::now() + kTransferTimeout);
            return;
        }
        const ssize_t n = read(t.fd, buffer, sizeof buffer);
        if (n > 0) {
            if (t.bytes.size() + n > kMaxRepresentationBytes) {
                qCInfo(log::capture, "clipboard %s is larger than %lld bytes; skipped",
                       qUtf8Printable(t.toRead[t.next - 1]),
                       static_cast<long long>(kMaxRepresentationBytes));
                break;
            }
            t.bytes.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            m_connection->setDeadline(t.watch, WaylandConnection::Clock::now() + kTransferTimeout);
            return;
        }
        // End of file, or the source went away: what arrived is the representation.
        if (n == 0 && !t.bytes.isEmpty())
            t.data.emplace_back(t.toRead[t.next - 1], t.bytes);
        break;
    }
    m_connection->removeWatch(t.watch);
    t.watch = 0;
    close(t.fd);
    t.fd = -1;
    t.bytes.clear();
    readNext();
}

void DataControlClipboard::finishTransfer() {
    std::unique_ptr<Transfer> t = std::move(m_transfer);
    m_protocol->destroyOffer(t->offer);
    m_deliver(Content{t->generation, t->types, std::move(t->data)});
}

void DataControlClipboard::abandonTransfer() {
    if (!m_transfer)
        return;
    if (m_transfer->watch)
        m_connection->removeWatch(m_transfer->watch);
    if (m_transfer->fd >= 0)
        close(m_transfer->fd);
    m_protocol->destroyOffer(m_transfer->offer);
    m_transfer.reset();
}

void DataControlClipboard::setSelection(Representations representations) {
    auto served = std::make_shared<const Representations>(std::move(representations));
    m_connection->post([this, served] {
        m_served = served;
        install();
    });
}

void DataControlClipboard::setPaused(bool paused) {
    m_connection->post([this, paused] {
        m_paused = paused;
        if (paused)
            abandonTransfer();
    });
}

void DataControlClipboard::install() {
    if (!m_device) {
        m_deliver(Content{++m_generation, {}, {}, true});
        return;
    }
    wl_proxy* source = m_protocol->createSource(m_manager);
    static const DataControlProtocol::SourceListener listener = {
        &DataControlClipboard::onSend, &DataControlClipboard::onCancelled};
    DataControlProtocol::listen(source, &listener, this);
    for (const auto& [type, bytes] : *m_served)
        m_protocol->offerType(source, type.toUtf8().constData());
    m_protocol->offerType(source, m_ownMarker.constData());
    m_protocol->setSelection(m_device, source);
    if (m_source)
        m_protocol->destroySource(m_source);
    m_source = source;
    // Whatever was being read belongs to a selection this write replaces.
    abandonTransfer();
    Content acknowledged;
    acknowledged.generation = ++m_generation;
    acknowledged.own = true;
    m_deliver(std::move(acknowledged));
}

void DataControlClipboard::setPrimarySelection(Representations representations) {
    auto served = std::make_shared<const Representations>(std::move(representations));
    m_connection->post([this, served] {
        m_primaryServed = served;
        installPrimary();
    });
}

void DataControlClipboard::installPrimary() {
    if (!m_device || !m_hasPrimarySelection)
        return;
    wl_proxy* source = m_protocol->createSource(m_manager);
    static const DataControlProtocol::SourceListener listener = {
        &DataControlClipboard::onSend, &DataControlClipboard::onCancelled};
    DataControlProtocol::listen(source, &listener, this);
    for (const auto& [type, bytes] : *m_primaryServed)
        m_protocol->offerType(source, type.toUtf8().constData());
    m_protocol->setPrimarySelection(m_device, source);
    if (m_primarySource)
        m_protocol->destroySource(m_primarySource);
    m_primarySource = source;
}

void DataControlClipboard::onSend(void* data, wl_proxy* source, const char* mimeType, int32_t fd) {
    auto* self = static_cast<DataControlClipboard*>(data);
    const std::shared_ptr<const Representations> served = source == self->m_source ? self->m_served
                                                          : source == self->m_primarySource
                                                              ? self->m_primaryServed
                                                              : nullptr;
    if (!served) {
        close(fd);
        return;
    }
    self->serve(served, QString::fromUtf8(mimeType), fd);
}

void DataControlClipboard::onCancelled(void* data, wl_proxy* source) {
    auto* self = static_cast<DataControlClipboard*>(data);
    // Another client took the clipboard; readers already being fed finish from their copy.
    self->m_protocol->destroySource(source);
    if (source == self->m_source) {
        self->m_source = nullptr;
        self->m_served.reset();
    } else if (source == self->m_primarySource) {
        self->m_primarySource = nullptr;
        self->m_primaryServed.reset();
    }
}

void DataControlClipboard::serve(const std::shared_ptr<const Representations>& served,
                                 const QString& mimeType, int fd) {
    size_t index = 0;
    while (index < served->size() && (*served)[index].first != mimeType)
        ++index;
    if (index == served->size()) {
        close(fd);
        return;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int key = m_nextServing++;
    WaylandConnection::Watch watch;
    watch.fd = fd;
    watch.events = POLLOUT;
    watch.deadline = WaylandConnection::Clock::now() + kServeTimeout;
    watch.ready = [this, key](short) { writeReady(key); };
    watch.expired = [this, key] {
        qCInfo(log::capture, "a reader of our clipboard stopped taking data; given up");
        m_serving[key].watch = 0;
        endServing(key);
    };
    m_serving[key] = Serving{fd, m_connection->addWatch(std::move(watch)), served, index, 0};
}

void DataControlClipboard::writeReady(int key) {
    Serving& s = m_serving.at(key);
    const QByteArray& bytes = (*s.data)[s.index].second;
    while (s.offset < bytes.size()) {
        const ssize_t n =
            write(s.fd, bytes.constData() + s.offset, size_t(bytes.size() - s.offset));
        if (n > 0) {
            s.offset += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            m_connection->setDeadline(s.watch, WaylandConnection::Clock::now() + kServeTimeout);
            return;
        }
        break; // the reader went away
    }
    endServing(key);
}

void DataControlClipboard::endServing(int key) {
    const auto it = m_serving.find(key);
    if (it == m_serving.end())
        return;
    if (it->second.watch)
        m_connection->removeWatch(it->second.watch);
    close(it->second.fd);
    m_serving.erase(it);
}

} // namespace varnet
