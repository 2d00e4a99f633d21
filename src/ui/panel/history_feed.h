#pragma once

#include "core/history_item.h"
#include "core/pasteboard_snapshot.h"
#include "paste/paste_mode.h"
#include "ui/panel/browse_mode.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace varnet {

class BlobStore;
class HistoryStore;
class Pasteboard;
class PasteboardMonitor;

// The observable model behind the history panel: the listed items, search text, list or grid,
// keyboard selection, a bounded thumbnail cache, and what the panel does to an item. Lives on
// the main thread; properties notify only when their value really changes.
class HistoryFeed : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(qint64 itemCount READ itemCount NOTIFY itemCountChanged)
    Q_PROPERTY(qint64 totalBytes READ totalBytes NOTIFY totalBytesChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString mode READ modeName WRITE setModeName NOTIFY modeChanged)
    Q_PROPERTY(
        int selectionIndex READ selectionIndex WRITE setSelectionIndex NOTIFY selectionIndexChanged)
    Q_PROPERTY(int revision READ revision WRITE setRevision NOTIFY revisionChanged)
    Q_PROPERTY(int fetchLimit READ fetchLimit WRITE setFetchLimit NOTIFY fetchLimitChanged)

public:
    struct FullText {
        QString text;
        int64_t byteCount = 0;
        bool operator==(const FullText&) const = default;
    };

    static constexpr int kThumbnailCacheLimit = 200;
    static constexpr int kSearchDebounceMs = 120;
    static constexpr qsizetype kFullTextLimit = 100000;
    // The preview's text is also cut at code points and bytes: a hundred thousand letters that
    // each carry dozens of combining marks are millions of code points, which take minutes to
    // lay out. Room enough for 100000 accented letters written as letter and mark.
    static constexpr qsizetype kFullTextCodePointLimit = 200000;
    static constexpr qsizetype kFullTextByteLimit = 400000;
    // Stored thumbnails are far smaller; a larger one is scaled down as it is decoded.
    static constexpr QSize kThumbnailBound{512, 512};
    static constexpr int kDefaultFetchLimit = 500;

    // The text as far as the preview shows it: within the limits above, and when cut followed by
    // a line that says so.
    static QString previewCut(const QString& text);

    HistoryFeed(HistoryStore& store, BlobStore& blobs, Pasteboard& pasteboard);
    ~HistoryFeed() override;

    const std::vector<HistoryItem>& items() const { return m_items; }
    bool isLoading() const { return m_isLoading; }
    qint64 itemCount() const { return m_itemCount; }
    qint64 totalBytes() const { return m_totalBytes; }
    QString query() const { return m_query; }
    // A different text schedules one search 120 ms after the last change and puts the
    // selection on the first item, as it does again when that search's results arrive.
    void setQuery(const QString& query);
    BrowseMode mode() const { return m_mode; }
    void setMode(BrowseMode mode);
    QString modeName() const { return browseMode::rawValue(m_mode); }
    void setModeName(const QString& name);
    int selectionIndex() const { return m_selectionIndex; }
    void setSelectionIndex(int index);
    int revision() const { return m_revision; }
    void setRevision(int revision);
    int fetchLimit() const { return m_fetchLimit; }
    void setFetchLimit(int limit);

    // The decoded thumbnail cached under an item's thumbnailDigest as stored.
    std::optional<QImage> thumbnail(const QString& key) const;
    const std::deque<QString>& thumbnailOrder() const { return m_thumbnailOrder; }
    bool isThumbnailLoading(const QString& key) const { return m_inFlight.contains(key); }

    // Reloads items, count and byte total for the current query; finishes when all three are in.
    QFuture<void> refresh(std::optional<int> limit = std::nullopt, bool animated = false);
    // What to call after the history changed (a copy, a prune, a clear, recognised text): a
    // full refresh while a view observes the feed; otherwise only the count and byte total are
    // reloaded, and the list waits for the refresh the next observer makes when it opens.
    QFuture<void> refreshAfterChange();

    // A view that shows what the feed holds (the panel, the menu's statistics) observes it while
    // it is on screen. Calls nest: each begin is matched by one end.
    void beginObserving();
    void endObserving();
    bool isObserved() const { return m_observers > 0; }
    std::optional<HistoryItem> selectedItem() const;
    void select(const HistoryItem& item);
    void moveSelection(int delta);
    // Puts the item on the clipboard, lets the monitor adopt that write, moves the item to the
    // top and then reports it through onActivate.
    QFuture<void> activate(const HistoryItem& item, PasteboardMonitor* monitor, PasteMode mode);
    QFuture<void> togglePin(const HistoryItem& item);
    QFuture<void> deleteItem(const HistoryItem& item);
    // Loads the item's thumbnail into the cache unless it is there or already loading.
    QFuture<void> loadThumbnailIfNeeded(const HistoryItem& item);
    // The item's plain text for the preview, cut at 100000 characters (and at the code-point
    // and byte limits above). Finishes on a thread of the feed's own: continue with
    // futureCallbacks::whenFinished.
    QFuture<std::optional<FullText>> fullText(const HistoryItem& item);
    // The item's image for the preview, decoded no larger than bound (the preview's window):
    // a stored image declaring a huge size is never decoded whole. Finishes as fullText does.
    QFuture<std::optional<QImage>> fullImage(const HistoryItem& item, QSize bound);

    // Called after an item has been put on the clipboard.
    std::function<void(const HistoryItem&)> onActivate;

signals:
    // animated: the views may animate the rows that appear, move or vanish.
    void itemsChanged(bool animated);
    void isLoadingChanged();
    void itemCountChanged();
    void totalBytesChanged();
    void queryChanged();
    void modeChanged();
    void selectionIndexChanged();
    void revisionChanged();
    void fetchLimitChanged();
    void thumbnailsChanged(const QString& key);

private:
    void setIsLoading(bool value);
    void setItemCount(qint64 value);
    void setTotalBytes(qint64 value);
    // Reloads count and byte total; a result older than one already applied is dropped.
    QFuture<void> refreshTotals(qint64 fallbackCount);
    void insertThumbnail(const QString& key, const QImage& image);
    void logRefresh() const;

    HistoryStore& m_store;
    BlobStore& m_blobs;
    Pasteboard& m_pasteboard;
    std::vector<HistoryItem> m_items;
    bool m_isLoading = false;
    qint64 m_itemCount = 0;
    qint64 m_totalBytes = 0;
    QString m_query;
    // The query whose results are listed: results of another one start at the first item.
    QString m_listedQuery;
    BrowseMode m_mode = BrowseMode::list;
    int m_selectionIndex = 0;
    int m_revision = 0;
    QHash<QString, QImage> m_thumbnails;
    std::deque<QString> m_thumbnailOrder;
    QTimer m_searchTimer;
    int m_fetchLimit = kDefaultFetchLimit;
    QSet<QString> m_inFlight;
    int m_observers = 0;
    // Numbers the totals reloads, so that one finishing late does not undo a newer one.
    quint64 m_totalsRequested = 0;
    quint64 m_totalsApplied = 0;
    // Thumbnail reads and decodes, and the preview's loads; declared last so that destroying the
    // feed waits for one in flight while the stores it reads from still exist.
    QThreadPool m_fileReads;
};

} // namespace varnet
