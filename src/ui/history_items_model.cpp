#include "ui/history_items_model.h"

#include "ui/history_feed.h"

#include <QColor>
#include <QDateTime>
#include <QLocale>

namespace varnet {

namespace {

QString symbolFor(ItemKind kind) {
    switch (kind) {
    case ItemKind::text:
        return QStringLiteral("text");
    case ItemKind::image:
        return QStringLiteral("photo");
    case ItemKind::file:
        return QStringLiteral("document");
    case ItemKind::other:
        break;
    }
    return QStringLiteral("dashed-square");
}

} // namespace

HistoryItemsModel::HistoryItemsModel(HistoryFeed& feed, QObject* parent)
    : QAbstractListModel(parent), m_feed(feed) {
    appIconSource = [](const std::optional<QString>&) { return QString(); };
    appName = [](const std::optional<QString>&) { return std::optional<QString>(); };
    connect(&feed, &HistoryFeed::itemsChanged, this, &HistoryItemsModel::reload);
    connect(&feed, &HistoryFeed::selectionIndexChanged, this, &HistoryItemsModel::selectionMoved);
    connect(&feed, &HistoryFeed::thumbnailsChanged, this, &HistoryItemsModel::thumbnailChanged);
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
    case primaryTextRole: {
        QString text = preview;
        text.replace(u'\n', u' ');
        return text.isEmpty() ? item.primaryType : text;
    }
    case secondaryTextRole:
        return QLocale().formattedDataSize(item.totalBytes, 1, QLocale::DataSizeSIFormat);
    case titleRole: {
        QString text = preview;
        text.replace(u'\n', u' ');
        return text;
    }
    case metaTextRole:
        return appName(item.sourceBundleID).value_or(QString());
    case cardStyleRole:
        return item.kind == ItemKind::image ? QStringLiteral("image") : QStringLiteral("text");
    case cardColorRole:
        return QColor();
    case cardLabelRole:
        return QStringLiteral("FILE");
    case bodyTextRole:
        return preview.left(kCardTextLimit);
    case symbolRole:
        return symbolFor(item.kind);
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
