#include "platform/x11/selection_reader.h"

#include "core/error.h"
#include "platform/linux/clipboard_targets.h"
#include "platform/x11/incremental_transfer.h"
#include "platform/x11/target_list.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace varnet {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// Reads and deletes the property the owner filled; the deletion asks an incremental sender for
// its next chunk.
Reply<xcb_get_property_reply_t> takeProperty(xcb_connection_t* c, xcb_window_t window,
                                             xcb_atom_t property) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c,
        xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                         uint32_t(SelectionReader::kMaxRepresentationBytes / 4)),
        nullptr));
    xcb_flush(c);
    return reply;
}

QByteArray propertyBytes(const xcb_get_property_reply_t* reply) {
    const int length = xcb_get_property_value_length(reply);
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), length);
}

} // namespace

SelectionReader::SelectionReader(const QByteArray& displayName, Deliver deliver)
    : m_deliver(std::move(deliver)) {
    m_connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr);
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        throw Error(QStringLiteral("could not connect to display %1")
                        .arg(QString::fromLocal8Bit(displayName)));
    }
    const xcb_query_extension_reply_t* xfixes =
        xcb_get_extension_data(m_connection, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present) {
        xcb_disconnect(m_connection);
        throw Error(QStringLiteral("the X server offers no XFIXES extension"));
    }
    m_xfixesEvent = xfixes->first_event;
    Reply<xcb_xfixes_query_version_reply_t>(xcb_xfixes_query_version_reply(
        m_connection, xcb_xfixes_query_version(m_connection, 5, 0), nullptr));

    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_window = xcb_generate_id(m_connection);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    m_clipboard = atom(QStringLiteral("CLIPBOARD"));
    m_property = atom(QStringLiteral("VARNET_SELECTION"));
    m_incr = atom(QStringLiteral("INCR"));
    xcb_xfixes_select_selection_input(m_connection, m_window, m_clipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    xcb_flush(m_connection);

    if (pipe(m_wakePipe) != 0) {
        xcb_disconnect(m_connection);
        throw Error(QStringLiteral("could not create the clipboard reader's wake-up pipe"));
    }
    m_thread = std::thread([this] { run(); });
}

SelectionReader::~SelectionReader() {
    m_stop = true;
    wake();
    m_thread.join();
    close(m_wakePipe[0]);
    close(m_wakePipe[1]);
    xcb_disconnect(m_connection);
}

void SelectionReader::wake() {
    const char byte = 0;
    [[maybe_unused]] ssize_t written = write(m_wakePipe[1], &byte, 1);
}

uint64_t SelectionReader::setPaused(bool paused) {
    const uint64_t upTo = m_generation.load();
    m_paused = paused;
    wake();
    return upTo;
}

void SelectionReader::followPause() {
    const bool wanted = m_paused;
    if (wanted == m_pausedHere)
        return;
    if (!wanted) {
        // After a round trip every owner change the server made before the resume is queued
        // here: all of them were made while paused and stay unread.
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        takeQueuedOwnerChanges();
        m_skipUpTo = m_generation.load();
        m_pending.reset();
    }
    m_pausedHere = wanted;
}

void SelectionReader::run() {
    while (!m_stop) {
        followPause();
        if (!m_pending) {
            xcb_generic_event_t* event = nextEvent(Clock::time_point::max());
            std::free(event);
            continue;
        }
        const Change change = *m_pending;
        m_pending.reset();
        // A copy made while paused stays unread.
        if (m_pausedHere || m_paused || change.generation <= m_skipUpTo)
            continue;
        fetch(change);
    }
}

void SelectionReader::fetch(const Change& change) {
    const auto giveUpAt = Clock::now() + kRetryWindow;
    while (true) {
        Content content{change.generation, change.owner, {}, {}};
        if (change.owner == 0 || change.owner == m_ownWindow) {
            m_deliver(std::move(content));
            return;
        }
        const std::optional<QByteArray> list =
            convert(atom(QStringLiteral("TARGETS")), change.timestamp);
        if (interrupted())
            return;
        if (list)
            content.targets = atomNames(targetList::atomsOf(*list, markerAtoms()));
        if (interrupted())
            return;
        const QStringList wanted = clipboardTargets::targetsToRead(content.targets);
        for (const QString& target : wanted) {
            std::optional<QByteArray> bytes = convert(atom(target), change.timestamp);
            if (interrupted())
                return;
            if (bytes && !bytes->isEmpty())
                content.data.emplace_back(target, std::move(*bytes));
        }
        const bool complete =
            !content.targets.isEmpty() && (wanted.isEmpty() || !content.data.empty());
        m_deliver(std::move(content));
        // An owner that answered nothing yet may still be filling its offer: ask again for a
        // while, as long as no newer owner takes over.
        if (complete || Clock::now() + kRetryDelay > giveUpAt)
            return;
        const auto retryAt = Clock::now() + kRetryDelay;
        while (!interrupted())
            if (xcb_generic_event_t* event = nextEvent(retryAt))
                std::free(event);
            else
                break;
        if (interrupted())
            return;
    }
}

std::optional<QByteArray> SelectionReader::convert(uint32_t target, uint32_t timestamp) {
    xcb_delete_property(m_connection, m_window, m_property);
    xcb_convert_selection(m_connection, m_window, m_clipboard, target, m_property, timestamp);
    xcb_flush(m_connection);
    const auto deadline = Clock::now() + kTransferTimeout;
    while (true) {
        xcb_generic_event_t* event = nextEvent(deadline);
        if (!event)
            return std::nullopt;
        const uint8_t type = event->response_type & 0x7f;
        if (type != XCB_SELECTION_NOTIFY) {
            std::free(event);
            continue;
        }
        const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
        const bool ours = notify->requestor == m_window && notify->selection == m_clipboard &&
                          notify->target == target;
        const bool refused = notify->property == XCB_NONE;
        std::free(event);
        if (!ours)
            continue; // an answer to an earlier request that timed out
        if (refused)
            return std::nullopt;
        break;
    }
    const auto reply = takeProperty(m_connection, m_window, m_property);
    if (!reply)
        return std::nullopt;
    if (reply->type == m_incr)
        return receiveIncrementally();
    if (reply->bytes_after > 0)
        return std::nullopt; // larger than we keep
    return propertyBytes(reply.get());
}

std::optional<QByteArray> SelectionReader::receiveIncrementally() {
    // The owner sends chunks, each as a new value of the property we delete after reading;
    // an empty chunk ends the transfer.
    IncrementalTransfer transfer(kMaxRepresentationBytes);
    auto deadline = Clock::now() + kTransferTimeout;
    while (true) {
        xcb_generic_event_t* event = nextEvent(deadline);
        if (!event)
            return std::nullopt;
        const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
        const bool chunk = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                           notify->window == m_window && notify->atom == m_property &&
                           notify->state == XCB_PROPERTY_NEW_VALUE;
        std::free(event);
        if (!chunk)
            continue;
        const auto reply = takeProperty(m_connection, m_window, m_property);
        if (!reply)
            return std::nullopt;
        switch (transfer.take(propertyBytes(reply.get()))) {
        case IncrementalTransfer::Step::finished:
            return transfer.bytes();
        case IncrementalTransfer::Step::tooLarge:
            return std::nullopt;
        case IncrementalTransfer::Step::more:
            break;
        }
        deadline = Clock::now() + kTransferTimeout;
    }
}

xcb_generic_event_t* SelectionReader::nextEvent(Clock::time_point deadline) {
    while (!m_stop && !xcb_connection_has_error(m_connection)) {
        if (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if (takeOwnerChange(event)) {
                std::free(event);
                return nullptr;
            }
            return event;
        }
        int timeout = -1;
        if (deadline != Clock::time_point::max()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return nullptr;
            timeout = int(left.count());
        }
        pollfd fds[2] = {{xcb_get_file_descriptor(m_connection), POLLIN, 0},
                         {m_wakePipe[0], POLLIN, 0}};
        poll(fds, 2, timeout);
        if (fds[1].revents & POLLIN) {
            // A pause or the end: every wait ends, and the caller looks at why.
            char bytes[16];
            [[maybe_unused]] ssize_t read = ::read(m_wakePipe[0], bytes, sizeof bytes);
            return nullptr;
        }
    }
    if (xcb_connection_has_error(m_connection) && !m_stop) {
        // The display is gone; nothing more will ever arrive.
        m_stop = true;
    }
    return nullptr;
}

bool SelectionReader::takeOwnerChange(const xcb_generic_event_t* event) {
    if ((event->response_type & 0x7f) != m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY)
        return false;
    const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
    if (notify->selection != m_clipboard)
        return false;
    m_pending = Change{notify->owner, notify->selection_timestamp, ++m_generation};
    return true;
}

uint32_t SelectionReader::atom(const QString& name) {
    auto it = m_atoms.constFind(name);
    if (it != m_atoms.constEnd())
        return *it;
    const QByteArray latin = name.toLatin1();
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, latin.size(), latin.constData()), &error));
    std::free(error);
    if (!reply || reply->atom == XCB_NONE)
        return XCB_NONE; // not cached: the next use asks again
    remember(reply->atom, name);
    return reply->atom;
}

std::vector<uint32_t> SelectionReader::markerAtoms() {
    std::vector<uint32_t> atoms;
    for (const QString& name : clipboardTargets::markerTargets())
        if (const uint32_t marker = atom(name); marker != XCB_NONE)
            atoms.push_back(marker);
    return atoms;
}

QStringList SelectionReader::atomNames(const std::vector<uint32_t>& atoms) {
    // The requests of a batch go out together and their answers are collected afterwards: one
    // round trip per batch instead of one per atom. Between batches a newer owner change ends
    // the work.
    constexpr size_t kBatch = 64;
    QStringList names;
    std::vector<std::optional<xcb_get_atom_name_cookie_t>> cookies;
    for (size_t start = 0; start < atoms.size(); start += kBatch) {
        takeQueuedOwnerChanges();
        if (interrupted())
            return {};
        const size_t end = std::min(atoms.size(), start + kBatch);
        cookies.assign(end - start, std::nullopt);
        for (size_t i = start; i < end; ++i)
            if (!m_names.contains(atoms[i]))
                cookies[i - start] = xcb_get_atom_name(m_connection, atoms[i]);
        for (size_t i = start; i < end; ++i) {
            if (!cookies[i - start]) {
                names << m_names.value(atoms[i]);
                continue;
            }
            xcb_generic_error_t* error = nullptr;
            Reply<xcb_get_atom_name_reply_t> reply(
                xcb_get_atom_name_reply(m_connection, *cookies[i - start], &error));
            std::free(error);
            if (!reply)
                continue; // no such atom; a failed lookup is not cached
            const QString name = QString::fromLatin1(xcb_get_atom_name_name(reply.get()),
                                                     xcb_get_atom_name_name_length(reply.get()));
            if (name.isEmpty())
                continue;
            remember(atoms[i], name);
            names << name;
        }
    }
    return names;
}

void SelectionReader::takeQueuedOwnerChanges() {
    // Nothing else is awaited while names are looked up: other events can go.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        takeOwnerChange(event);
        std::free(event);
    }
}

void SelectionReader::remember(uint32_t value, const QString& name) {
    // Owners can make up any number of atoms; the caches start over rather than grow with them.
    if (m_names.size() >= kMaxCachedAtoms) {
        m_names.clear();
        m_atoms.clear();
    }
    m_atoms.insert(name, value);
    m_names.insert(value, name);
}

} // namespace varnet
