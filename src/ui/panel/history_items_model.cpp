#include "ui/panel/history_items_model.h"

#include "core/grid_card.h"
#include "core/item_texts.h"
#include "ui/panel/history_feed.h"

#include <QColor>
#include <QDateTime>

namespace varnet {

HistoryItemsModel::HistoryItemsModel(HistoryFeed& feed, QObject* parent)
    : QAbstractListModel(parent), m_feed(feed) {
    appIconSource = [](const std::optional<QString>&) { return QString(); };
    appName = [](const std::optional<QString>&) { return std::optional<QString>(); };
    connect(&feed, &HistoryFeed::itemsChanged, this, &HistoryItemsModel::reload);
    connect(&feed, &HistoryFeed::selectionIndexChanged, this, &HistoryItemsModel::selectionMoved);
    connect(&feed, &HistoryFeed::thumbnailsChanged, this, &HistoryItemsModel::thumbnailChanged);
    // Each opening shows the ages as of now, also when the items themselves are unchanged.
    connect(&feed, &HistoryFeed::revisionChanged, this, [this] {
        if (count() > 0)
            emit dataChanged(index(0), index(count() - 1), {secondaryTextRole, metaTextRole});
    });
    reload();
}

int HistoryItemsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_items.size());
}

const HistoryItem* HistoryItemsModel::itemAt(int row) const {
    if (row < 0 || row >= int(m_items.size()))
        return nullptr;
    return &m_items[size_t(row)];
}

QHash<int, QByteArray> HistoryItemsModel::roleNames() const {
    return {
        {contentHashRole, "contentHash"},
        {primaryTextRole, "primaryText"},
        {secondaryTextRole, "secondaryText"},
        {titleRole, "title"},
        {metaTextRole, "metaText"},
        {cardStyleRole, "cardStyle"},
        {cardColorRole, "cardColor"},
        {cardLabelRole, "cardLabel"},
        {bodyTextRole, "bodyText"},
        {symbolRole, "symbol"},
        {thumbnailRole, "thumbnail"},
        {appIconRole, "appIcon"},
        {isPinnedRole, "isPinned"},
        {isSelectedRole, "isSelected"},
        {isImageRole, "isImage"},
    };
}

QVariant HistoryItemsModel::data(const QModelIndex& index, int role) const {
    const HistoryItem* item = itemAt(index.row());
    if (!item || index.parent().isValid())
        return {};
    return value(*item, index.row(), role);
}

QVariant HistoryItemsModel::value(const HistoryItem& item, int row, int role) const {
    const QString preview = item.previewText.value_or(QString());
    switch (role) {
    case contentHashRole:
        return item.contentHash;
    case primaryTextRole:
        return itemTexts::rowTitle(item);
    case secondaryTextRole:
        return itemTexts::rowDetail(item, QDateTime::currentDateTimeUtc());
    case titleRole:
        return itemTexts::cardTitle(item);
    case metaTextRole:
        return itemTexts::cardMeta(item, appName(item.sourceBundleID),
                                   QDateTime::currentDateTimeUtc());
    case cardStyleRole:
        return GridCard::style(item).name();
    case cardColorRole: {
        const GridCard::Style style = GridCard::style(item);
        if (style.kind != GridCard::Style::Kind::color)
            return QColor();
        return QColor::fromRgbF(float(style.color.red), float(style.color.green),
                                float(style.color.blue));
    }
    case cardLabelRole: {
        // The caption may be cut short; the card itself says how many files there are.
        if (item.kind == ItemKind::file && item.fileCount.value_or(0) > 1)
            return itemTexts::fileCount(*item.fileCount).toUpper();
        const QString extension = GridCard::style(item).extension;
        return extension.isEmpty() ? QStringLiteral("FILE") : extension.toUpper();
    }
    case bodyTextRole:
        return preview.left(kCardTextLimit);
    case symbolRole:
        return itemTexts::kindSymbol(item.kind);
    case thumbnailRole:
        if (item.thumbnailDigest && m_feed.thumbnail(*item.thumbnailDigest))
            return QStringLiteral("image://thumbnail/") + *item.thumbnailDigest;
        return QString();
    case appIconRole:
        return appIconSource(item.sourceBundleID);
    case isPinnedRole:
        return item.pinnedAt.has_value();
    case isSelectedRole:
        return row == m_selectedRow;
    case isImageRole:
        return item.kind == ItemKind::image;
    }
    return {};
}

void HistoryItemsModel::reload() {
    const int oldCount = count();
    beginResetModel();
    m_items = m_feed.items();
    m_rowsByThumbnail.clear();
    for (int row = 0; row < int(m_items.size()); ++row) {
        if (const auto& digest = m_items[size_t(row)].thumbnailDigest)
            m_rowsByThumbnail[*digest].append(row);
    }
    m_selectedRow = m_feed.selectedItem() ? m_feed.selectionIndex() : -1;
    endResetModel();
    if (count() != oldCount)
        emit countChanged();
}

void HistoryItemsModel::selectionMoved() {
    const int previous = m_selectedRow;
    m_selectedRow = m_feed.selectedItem() ? m_feed.selectionIndex() : -1;
    for (int row : {previous, m_selectedRow}) {
        if (row >= 0 && row < count())
            emit dataChanged(index(row), index(row), {isSelectedRole});
    }
}

void HistoryItemsModel::thumbnailChanged(const QString& key) {
    for (int row : m_rowsByThumbnail.value(key))
        emit dataChanged(index(row), index(row), {thumbnailRole});
}

} // namespace varnet
