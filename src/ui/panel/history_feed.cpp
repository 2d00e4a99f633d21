/*
 * Implements the history panel's feed: typed queries wait out a single-shot timer, then refresh()
 * asks the store for matching items, replaces the list, fixes the selection and reloads the count
 * and byte total. Each asynchronous operation returns the future of a shared promise, which
 * whichever callback ends the chain finishes, on success or failure. Store results come back to
 * the main thread through onMain, so members are only touched there. Thumbnails are read and
 * decoded on the feed's own thread pool and kept in a cache bounded by first-insertion order, with
 * an in-flight set that stops duplicate loads. activate, togglePin and deleteItem chain a store
 * call into a refresh or a touch.
 */
#include "ui/panel/history_feed.h"

#include "capture/pasteboard_monitor.h"
#include "core/error.h"
#include "core/future_callbacks.h"
#include "core/grapheme_text.h"
#include "core/logging.h"
#include "core/pasteboard_types.h"
#include "paste/pasteboard_writer.h"
#include "storage/blob_digest.h"
#include "storage/history_store.h"
#include "ui/panel/image_decoder.h"

#include <QPointer>
#include <QPromise>
#include <QtConcurrent>
#include <algorithm>
#include <memory>

namespace varnet {

namespace {

using futureCallbacks::onMain;
using futureCallbacks::whenFinished;

// previewCut appends this marker and also looks for it, so a text it already cut is not cut and
// marked a second time.
const QString kTruncationSuffix = QStringLiteral("\n\n\u2026 (preview truncated)");

// A promise the caller can wait on, finished from whichever step ends the operation.
std::shared_ptr<QPromise<void>> startedPromise() {
    auto promise = std::make_shared<QPromise<void>>();
    // Started at once, so the returned future stays running until a callback calls finish().
    promise->start();
    return promise;
}

// For early returns where there is nothing to do, such as an item without an id.
QFuture<void> finished() {
    return QtFuture::makeReadyFuture();
}

// Stores a new value; false when it equals the current one, so observers hear only of changes.
template <typename T> bool assign(T& member, const T& value) {
    if (member == value)
        return false;
    member = value;
    return true;
}

} // namespace

QString HistoryFeed::previewCut(const QString& text) {
    const graphemeText::Bounds bounds{kFullTextLimit, kFullTextCodePointLimit, kFullTextByteLimit};
    // A text cut before (within the limits, then the suffix) stays as it is.
    if (text.endsWith(kTruncationSuffix)) {
        // The text without its marker, checked against the same bounds it would have been cut to.
        const QString head = text.chopped(kTruncationSuffix.size());
        if (graphemeText::boundedPrefix(head, bounds).size() == head.size())
            return text;
    }
    // Example: a text of 150000 plain letters keeps its first 100000 plus the marker; a 20-letter
    // text comes back unchanged because the prefix is the whole text.
    const QString head = graphemeText::boundedPrefix(text, bounds);
    if (head.size() == text.size())
        return text;
    return head + kTruncationSuffix;
}

HistoryFeed::HistoryFeed(HistoryStore& store, BlobStore& blobs, Pasteboard& pasteboard)
    : m_store(store), m_blobs(blobs), m_pasteboard(pasteboard) {
    // Single-shot, so a burst of keystrokes yields one search after the last of them.
    m_searchTimer.setSingleShot(true);
    // A coarse timer may fire a few milliseconds early; the pause is a full 120 ms.
    m_searchTimer.setTimerType(Qt::PreciseTimer);
    m_searchTimer.setInterval(kSearchDebounceMs);
    connect(&m_searchTimer, &QTimer::timeout, this, [this] { refresh(); });
}

HistoryFeed::~HistoryFeed() = default;

void HistoryFeed::setQuery(const QString& query) {
    // Setting the same text does nothing: no signal, no selection reset and no new search.
    if (!assign(m_query, query))
        return;
    emit queryChanged();
    // Return after typing picks the best match, never the row a move left selected earlier.
    setSelectionIndex(0);
    m_searchTimer.start(); // restarts a pending search
}

void HistoryFeed::setMode(BrowseMode mode) {
    if (assign(m_mode, mode))
        emit modeChanged();
}

void HistoryFeed::setModeName(const QString& name) {
    // An unknown name is ignored and the mode stays as it was.
    if (auto mode = browseMode::fromRawValue(name))
        setMode(*mode);
}

void HistoryFeed::setSelectionIndex(int index) {
    if (assign(m_selectionIndex, index))
        emit selectionIndexChanged();
}

void HistoryFeed::setRevision(int revision) {
    if (assign(m_revision, revision))
        emit revisionChanged();
}

void HistoryFeed::setFetchLimit(int limit) {
    if (assign(m_fetchLimit, limit))
        emit fetchLimitChanged();
}

void HistoryFeed::setIsLoading(bool value) {
    if (assign(m_isLoading, value))
        emit isLoadingChanged();
}

void HistoryFeed::setItemCount(qint64 value) {
    if (assign(m_itemCount, value))
        emit itemCountChanged();
}

void HistoryFeed::setTotalBytes(qint64 value) {
    if (assign(m_totalBytes, value))
        emit totalBytesChanged();
}

// Returns nothing for a key never loaded or already evicted from the cache.
std::optional<QImage> HistoryFeed::thumbnail(const QString& key) const {
    auto it = m_thumbnails.constFind(key);
    if (it == m_thumbnails.constEnd())
        return std::nullopt;
    return *it;
}

QFuture<void> HistoryFeed::refresh(std::optional<int> limit, bool animated) {
    // Without a limit the fetch limit is used, 500 unless changed.
    const int64_t count = limit.value_or(m_fetchLimit);
    auto promise = startedPromise();
    // Stays true until the totals have finished, or until the search fails.
    setIsLoading(true);
    onMain(
        m_store.search(m_query, count), this,
        [this, promise, animated, query = m_query](std::vector<HistoryItem> items) {
            // An identical list emits nothing, so views do not rebuild their rows.
            if (items != m_items) {
                m_items = std::move(items);
                emit itemsChanged(animated);
            }
            logRefresh();
            if (query != m_listedQuery) {
                // Another query's results: the selection starts at the first of them.
                m_listedQuery = query;
                setSelectionIndex(0);
            } else {
                // Clamped from above only: an empty list leaves the selection at 0.
                setSelectionIndex(std::min(m_selectionIndex, std::max(int(m_items.size()), 1) - 1));
            }
            // The list length is the fallback if the store's count fails; the refresh's future
            // finishes only after both totals are in.
            refreshTotals(qint64(m_items.size())).then(this, [this, promise] {
                setIsLoading(false);
                promise->finish();
            });
        },
        [this, promise](const QString& error) {
            // On failure the list and selection are left as they were.
            qCCritical(log::feed, "load failed: %s", qUtf8Printable(error));
            setIsLoading(false);
            promise->finish();
        });
    return promise->future();
}

QFuture<void> HistoryFeed::refreshTotals(qint64 fallbackCount) {
    // Each reload takes the next number; m_totalsApplied records the newest one applied.
    const quint64 request = ++m_totalsRequested;
    auto promise = startedPromise();
    // Applied only when no later request has been applied meanwhile.
    auto current = [this, request] {
        if (request < m_totalsApplied)
            return false;
        m_totalsApplied = request;
        return true;
    };
    // The byte total is asked for only after the count has answered, and it finishes the promise
    // whether or not its value was applied.
    auto totalBytes = [this, promise, current] {
        onMain(
            m_store.totalBytes(), this,
            [this, promise, current](int64_t bytes) {
                if (current())
                    setTotalBytes(bytes);
                promise->finish();
            },
            [this, promise, current](const QString&) {
                // A failed byte total shows as 0.
                if (current())
                    setTotalBytes(0);
                promise->finish();
            });
    };
    onMain(
        m_store.count(), this,
        [this, totalBytes, current](int64_t n) {
            if (current())
                setItemCount(n);
            totalBytes();
        },
        [this, totalBytes, current, fallbackCount](const QString&) {
            // From refresh the fallback is the listed item count; from refreshAfterChange it is
            // the count already shown.
            if (current())
                setItemCount(fallbackCount);
            totalBytes();
        });
    return promise->future();
}

QFuture<void> HistoryFeed::refreshAfterChange() {
    if (isObserved())
        return refresh();
    return refreshTotals(m_itemCount);
}

void HistoryFeed::beginObserving() {
    ++m_observers;
}

void HistoryFeed::endObserving() {
    // An unmatched end cannot drive the count below zero.
    if (m_observers > 0)
        --m_observers;
}

void HistoryFeed::logRefresh() const {
    // Logs up to the first three items as id and kind, with -1 for an item without an id.
    QStringList head;
    for (size_t i = 0; i < std::min<size_t>(3, m_items.size()); ++i)
        head << QStringLiteral("%1:%2")
                    .arg(m_items[i].id.value_or(-1))
                    .arg(itemKind::rawValue(m_items[i].kind));
    qCDebug(log::feed, "refresh -> %lld items, head=[%s] selection=%lld",
            static_cast<long long>(m_items.size()), qUtf8Printable(head.join(u' ')),
            static_cast<long long>(m_selectionIndex));
}

std::optional<HistoryItem> HistoryFeed::selectedItem() const {
    // An index outside the list, such as one left past the end after the list shrank, selects
    // nothing.
    if (m_selectionIndex < 0 || m_selectionIndex >= int(m_items.size()))
        return std::nullopt;
    return m_items[size_t(m_selectionIndex)];
}

void HistoryFeed::select(const HistoryItem& item) {
    // Matched by content hash, the first equal one wins; an item not listed leaves the selection
    // where it is.
    auto it = std::find_if(m_items.begin(), m_items.end(), [&](const HistoryItem& candidate) {
        return candidate.contentHash == item.contentHash;
    });
    if (it != m_items.end())
        setSelectionIndex(int(it - m_items.begin()));
}

void HistoryFeed::moveSelection(int delta) {
    if (m_items.empty())
        return;
    // Example: three items, selection 1, delta +5 gives clamp(6, 0, 2) = 2.
    setSelectionIndex(std::clamp(m_selectionIndex + delta, 0, int(m_items.size()) - 1));
}

QFuture<void> HistoryFeed::activate(const HistoryItem& item, PasteboardMonitor* monitor,
                                    PasteMode mode) {
    // An item that has no id, so was never stored, is not pasted.
    if (!item.id)
        return finished();
    const int64_t id = *item.id;
    auto promise = startedPromise();
    // Shared by both store steps: a failure logs, finishes the promise and skips onActivate.
    auto failed = [promise](const QString& error) {
        qCCritical(log::feed, "activate failed: %s", qUtf8Printable(error));
        promise->finish();
    };
    onMain(
        m_store.payload(id), this,
        [this, id, item, mode, failed, promise, monitor = QPointer<PasteboardMonitor>(monitor)](
            std::vector<PasteboardSnapshot::Asset> payload) {
            pasteboardWriter::write(payload, m_pasteboard, mode, item.kind);
            // Called after the write, so the change the monitor adopts is the one just made.
            if (monitor)
                monitor->adoptCurrentChange();
            // The item is touched only after the clipboard write, and onActivate runs only when
            // the touch succeeded.
            onMain(
                m_store.touchItem(id), this,
                [this, item, promise] {
                    if (onActivate)
                        onActivate(item);
                    promise->finish();
                },
                failed);
        },
        failed);
    return promise->future();
}

QFuture<void> HistoryFeed::togglePin(const HistoryItem& item) {
    if (!item.id)
        return finished();
    const int64_t id = *item.id;
    auto promise = startedPromise();
    onMain(
        m_store.setPinned(!item.pinnedAt.has_value(), id), this,
        [this, id, promise] {
            // Pinning moves the item in the list, so after the refresh the selection is looked up
            // by id.
            refresh(std::nullopt, true).then(this, [this, id, promise] {
                // The selection follows the item to its new place.
                auto it = std::find_if(m_items.begin(), m_items.end(),
                                       [&](const HistoryItem& i) { return i.id == id; });
                if (it != m_items.end())
                    setSelectionIndex(int(it - m_items.begin()));
                promise->finish();
            });
        },
        [promise](const QString& error) {
            qCCritical(log::feed, "pin failed: %s", qUtf8Printable(error));
            promise->finish();
        });
    return promise->future();
}

QFuture<void> HistoryFeed::deleteItem(const HistoryItem& item) {
    if (!item.id)
        return finished();
    auto promise = startedPromise();
    onMain(
        m_store.deleteItem(*item.id), this,
        [this, promise] {
            // The refresh's own clamp keeps the selection within the shorter list.
            refresh(std::nullopt, true).then(this, [promise] { promise->finish(); });
        },
        [promise](const QString& error) {
            qCCritical(log::feed, "delete failed: %s", qUtf8Printable(error));
            promise->finish();
        });
    return promise->future();
}

QFuture<void> HistoryFeed::loadThumbnailIfNeeded(const HistoryItem& item) {
    if (!item.thumbnailDigest)
        return finished();
    const QString key = *item.thumbnailDigest;
    // A cached or loading key starts no second read.
    if (m_thumbnails.contains(key) || m_inFlight.contains(key))
        return finished();
    // A digest that does not parse is never marked in flight and is skipped each time.
    const std::optional<BlobDigest> digest = BlobDigest::fromHex(key);
    if (!digest)
        return finished();
    m_inFlight.insert(key);
    // Only the store pointer and digest go to the worker; the feed's members are touched only in
    // the main-thread callback.
    BlobStore* blobs = &m_blobs;
    // Read and decoded off the main thread, so that rows scrolling into view cost no frames.
    auto promise = startedPromise();
    whenFinished(QtConcurrent::run(&m_fileReads,
                                   [blobs, digest = *digest]() -> std::optional<QImage> {
                                       try {
                                           return imageDecoder::decode(blobs->read(digest),
                                                                       kThumbnailBound);
                                       } catch (const std::exception&) {
                                           return {}; // missing or unreadable: tried again
                                       }
                                   }),
                 this, [this, key, promise](QFuture<std::optional<QImage>> decoded) {
                     // Cleared whatever the outcome, so a failed decode can be retried on the next
                     // request; resultCount guards a future that carries no result.
                     m_inFlight.remove(key);
                     if (decoded.resultCount() > 0 && decoded.result())
                         insertThumbnail(key, *decoded.result());
                     promise->finish();
                 });
    return promise->future();
}

void HistoryFeed::insertThumbnail(const QString& key, const QImage& image) {
    // A key already cached keeps its place in the order: eviction goes by first insertion, not by
    // last use.
    if (!m_thumbnails.contains(key))
        m_thumbnailOrder.push_back(key);
    m_thumbnails.insert(key, image);
    emit thumbnailsChanged(key);
    // Example: inserting the 201st distinct key removes the front key and emits its change, so
    // views drop that image.
    while (m_thumbnailOrder.size() > size_t(kThumbnailCacheLimit)) {
        const QString oldest = m_thumbnailOrder.front();
        m_thumbnailOrder.pop_front();
        m_thumbnails.remove(oldest);
        emit thumbnailsChanged(oldest);
    }
}

QFuture<std::optional<HistoryFeed::FullText>> HistoryFeed::fullText(const HistoryItem& item) {
    using Result = std::optional<FullText>;
    // Images have no text preview; an item without an id has no stored payload.
    if (!item.id || item.kind == ItemKind::image)
        return QtFuture::makeReadyFuture(Result());
    HistoryStore* store = &m_store;
    // Read, decoded and cut off the main thread: a stored text may be hundreds of megabytes.
    return QtConcurrent::run(&m_fileReads, [store, id = *item.id]() -> Result {
        std::vector<PasteboardSnapshot::Asset> payload;
        try {
            payload = store->payloadSync(id);
        } catch (const std::exception&) {
            return std::nullopt;
        }
        // The first plain-text asset is used; a payload without one gives no preview.
        auto plain = std::find_if(payload.begin(), payload.end(), [](const auto& asset) {
            return asset.type == pasteboardType::string;
        });
        if (plain == payload.end())
            return std::nullopt;
        // Data that is not valid UTF-8 gives no preview.
        std::optional<QString> text = graphemeText::decodeUtf8(plain->data);
        if (!text)
            return std::nullopt;
        // byteCount is the stored size of the whole text, not of the cut preview.
        return FullText{previewCut(*text), plain->data.size()};
    });
}

QFuture<std::optional<QImage>> HistoryFeed::fullImage(const HistoryItem& item, QSize bound) {
    using Result = std::optional<QImage>;
    if (!item.id || item.kind != ItemKind::image)
        return QtFuture::makeReadyFuture(Result());
    HistoryStore* store = &m_store;
    return QtConcurrent::run(&m_fileReads, [store, id = *item.id, bound]() -> Result {
        std::vector<PasteboardSnapshot::Asset> payload;
        try {
            payload = store->payloadSync(id);
        } catch (const std::exception&) {
            return std::nullopt;
        }
        // The first asset whose type infers as an image is decoded within bound; any later ones
        // are ignored.
        for (const auto& asset : payload) {
            if (itemKind::infer(asset.type) != ItemKind::image)
                continue;
            return imageDecoder::decode(asset.data, bound);
        }
        return std::nullopt;
    });
}

} // namespace varnet
