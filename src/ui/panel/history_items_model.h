#pragma once

#include "core/history_item.h"

#include <QAbstractListModel>
#include <QHash>
#include <vector>

namespace varnet {

class HistoryFeed;

// The feed's items as rows and cards for the views: every text, style and image address is
// decided here, so the delegates only bind.
class HistoryItemsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        contentHashRole = Qt::UserRole + 1,
        primaryTextRole,
        secondaryTextRole,
        titleRole,
        metaTextRole,
        cardStyleRole,
        cardColorRole,
        cardLabelRole,
        bodyTextRole,
        symbolRole,
        thumbnailRole,
        appIconRole,
        isPinnedRole,
        isSelectedRole,
        isImageRole,
        thumbnailDigestRole,
    };

    // The most of an item's preview a card lays out (it shows six lines at most).
    static constexpr qsizetype kCardTextLimit = 600;

    explicit HistoryItemsModel(HistoryFeed& feed, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_items.size()); }
    const HistoryItem* itemAt(int row) const;
    // Brings the rows to these items in small steps (rows removed, moved, inserted and changed),
    // so that the views keep their scroll position and animate what changed; a list changed in
    // too many places (a new search), or the first list of an opening, is taken in one reset.
    void setItems(const std::vector<HistoryItem>& items);

    // More steps than this and one reset is cheaper for the views than the steps.
    static constexpr size_t kMostSteps = 64;

    // Icon addresses for the views; replaceable so that tests need no icon theme.
    std::function<QString(const std::optional<QString>& bundleID)> appIconSource;
    std::function<std::optional<QString>(const std::optional<QString>& bundleID)> appName;

signals:
    void countChanged();

private:
    void reload();
    void reset(const std::vector<HistoryItem>& items);
    void indexThumbnails();
    void selectionMoved();
    void thumbnailChanged(const QString& key);
    QVariant value(const HistoryItem& item, int row, int role) const;

    HistoryFeed& m_feed;
    std::vector<HistoryItem> m_items;
    QHash<QString, QList<int>> m_rowsByThumbnail;
    int m_selectedRow = -1;
    // From an opening (a new revision) to the end of the refresh it starts.
    bool m_opening = false;
};

} // namespace varnet
