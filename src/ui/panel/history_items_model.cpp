/*
 * Mirrors the feed's items as list rows and decides, for each role, the text, style or image
 * address a view binds to. The constructor connects the feed's signals. A new item list goes
 * through reload to setItems, which compares the old and new row keys. It then applies removals,
 * moves and insertions one at a time, or resets the whole model during an opening or when the diff
 * is long. Selection and thumbnail signals repaint only the rows involved, found through
 * m_selectedRow and the index from digest to rows. m_opening is raised by a new revision and
 * lowered once the feed stops loading, so the first list of each opening arrives as a reset.
 */
#include "ui/panel/history_items_model.h"

#include "core/grid_card.h"
#include "core/item_texts.h"
#include "ui/panel/history_feed.h"
#include "ui/panel/list_diff.h"
#include "ui/panel/swatch_color.h"

#include <QDateTime>
#include <algorithm>

namespace varnet {

namespace {

// A row's identity across reloads: the stored item, whatever its texts or pin.
QString rowKey(const HistoryItem& item) {
    // Items without an id are keyed by their content hash with a leading "#", which no decimal
    // number starts with; item 42 gives "42", while an item with no id and hash abc gives "#abc".
    return item.id ? QString::number(*item.id) : QStringLiteral("#") + item.contentHash;
}

// Keys in row order, the form listDiff::steps compares.
std::vector<QString> rowKeys(const std::vector<HistoryItem>& items) {
    std::vector<QString> keys;
    keys.reserve(items.size());
    for (const HistoryItem& item : items)
        keys.push_back(rowKey(item));
    return keys;
}

} // namespace

HistoryItemsModel::HistoryItemsModel(HistoryFeed& feed, QObject* parent)
    : QAbstractListModel(parent), m_feed(feed) {
    // The defaults give no icon and no name until a caller replaces them, so value() can call both
    // without checking that they are set.
    appIconSource = [](const std::optional<QString>&) { return QString(); };
    appName = [](const std::optional<QString>&) { return std::optional<QString>(); };
    connect(&feed, &HistoryFeed::itemsChanged, this, &HistoryItemsModel::reload);
    connect(&feed, &HistoryFeed::selectionIndexChanged, this, &HistoryItemsModel::selectionMoved);
    connect(&feed, &HistoryFeed::thumbnailsChanged, this, &HistoryItemsModel::thumbnailChanged);
    // Each opening shows the ages as of now, also when the items themselves are unchanged.
    connect(&feed, &HistoryFeed::revisionChanged, this, [this] {
        // Only the two roles that value() computes from the current time are re-sent.
        if (count() > 0)
            emit dataChanged(index(0), index(count() - 1), {secondaryTextRole, metaTextRole});
        // Each opening shows its list afresh, without the motion of what changed meanwhile.
        m_opening = true;
    });
    // Lowering the flag only when loading has finished means every list delivered while the
    // opening's refresh runs still arrives as a reset.
    connect(&feed, &HistoryFeed::isLoadingChanged, this, [this] {
        if (!m_feed.isLoading())
            m_opening = false;
    });
    // With no rows yet, the diff is one insertion of every item.
    reload();
}

int HistoryItemsModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_items.size());
}

// The pointer lasts only until the rows next change, since setItems and reset rewrite m_items.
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
        {thumbnailDigestRole, "thumbnailDigest"},
        {appIconRole, "appIcon"},
        {isPinnedRole, "isPinned"},
        {isSelectedRole, "isSelected"},
        {isImageRole, "isImage"},
    };
}

QVariant HistoryItemsModel::data(const QModelIndex& index, int role) const {
    const HistoryItem* item = itemAt(index.row());
    // Rows past the end, and indexes with a parent, give an invalid QVariant.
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
        // The clock is read on every call, which is why a new revision re-sends this role.
        return itemTexts::rowDetail(item, QDateTime::currentDateTimeUtc());
    case titleRole:
        return itemTexts::cardTitle(item);
    case metaTextRole:
        return itemTexts::cardMeta(item, appName(item.sourceBundleID),
                                   QDateTime::currentDateTimeUtc());
    case cardStyleRole:
        return GridCard::style(item).name();
    case cardColorRole:
        return swatchColor(item);
    // A file item holding 3 files shows the upper-cased count text; a single file or any other
    // kind shows its style's extension, or FILE when the style has none.
    case cardLabelRole: {
        // The caption may be cut short; the card itself says how many files there are.
        if (item.kind == ItemKind::file && item.fileCount.value_or(0) > 1)
            return itemTexts::fileCount(*item.fileCount).toUpper();
        const QString extension = GridCard::style(item).extension;
        return extension.isEmpty() ? QStringLiteral("FILE") : extension.toUpper();
    }
    case bodyTextRole:
        // A preview of 1000 characters arrives as its first 600.
        return preview.left(kCardTextLimit);
    case symbolRole:
        return itemTexts::kindSymbol(item.kind);
    case thumbnailRole:
        // Until the feed holds the picture the view gets an empty source; thumbnailChanged then
        // re-sends this role for every row with that digest.
        if (item.thumbnailDigest && m_feed.thumbnail(*item.thumbnailDigest))
            return QStringLiteral("image://thumbnail/") + *item.thumbnailDigest;
        return QString();
    case thumbnailDigestRole:
        return item.thumbnailDigest.value_or(QString());
    case appIconRole:
        return appIconSource(item.sourceBundleID);
    case isPinnedRole:
        return item.pinnedAt.has_value();
    case isSelectedRole:
        // Compared with the model's own copy, which setItems keeps at -1 while it applies steps.
        return row == m_selectedRow;
    case isImageRole:
        return item.kind == ItemKind::image;
    }
    return {};
}

void HistoryItemsModel::reload() {
    setItems(m_feed.items());
}

void HistoryItemsModel::setItems(const std::vector<HistoryItem>& items) {
    const int oldCount = count();
    const std::vector<QString> before = rowKeys(m_items);
    const std::vector<QString> after = rowKeys(items);
    // Computed from the old keys before anything changes. Applying the steps in order to m_items
    // leaves the rows in the key order of items, which the row-by-row comparison below relies on.
    const std::vector<ListStep> steps = listDiff::steps(before, after);
    // A diff of 65 steps or more, or any list that arrives during an opening, is taken as one
    // reset.
    if (m_opening || steps.size() > kMostSteps) {
        reset(items);
    } else {
        // The selected row is followed through the steps and told at the end; meanwhile no
        // row reads as selected.
        const int flagged = m_selectedRow;
        // The selected row is remembered by its key, because the steps may change its number.
        const QString flaggedKey =
            flagged >= 0 && flagged < oldCount ? before[size_t(flagged)] : QString();
        m_selectedRow = -1;
        for (const ListStep& step : steps) {
            switch (step.kind) {
            case ListStep::Kind::remove:
                beginRemoveRows({}, step.first, step.last);
                // Remove steps name inclusive ranges, hence last + 1.
                m_items.erase(m_items.begin() + step.first, m_items.begin() + step.last + 1);
                endRemoveRows();
                break;
            case ListStep::Kind::move: {
                // Qt takes the destination as the row the moved one lands before, in the old
                // numbering; after erasing, a row moving down lands at to - 1. Moving row 1 to 4
                // in A B C D E erases B to give A C D E, then inserts at 3 to give A C D B E.
                beginMoveRows({}, step.first, step.first, {}, step.to);
                HistoryItem moved = std::move(m_items[size_t(step.first)]);
                m_items.erase(m_items.begin() + step.first);
                m_items.insert(m_items.begin() + (step.first < step.to ? step.to - 1 : step.to),
                               std::move(moved));
                endMoveRows();
                break;
            }
            case ListStep::Kind::insert:
                beginInsertRows({}, step.first, step.last);
                // Inserted rows are copied from items at the same positions: insertions run top
                // down after removals and moves, so the rows above are already final.
                m_items.insert(m_items.begin() + step.first, items.begin() + step.first,
                               items.begin() + step.last + 1);
                endInsertRows();
                break;
            }
        }
        // Same rows in the same order now; a new title, pin or thumbnail changes a row in place.
        for (int row = 0; row < count(); ++row) {
            // Rows are matched by key, so any other field may differ; only rows that differ are
            // copied and announced, for all roles.
            if (m_items[size_t(row)] == items[size_t(row)])
                continue;
            m_items[size_t(row)] = items[size_t(row)];
            emit dataChanged(index(row), index(row));
        }
        // Rebuilt once every row has its final place and digest, since thumbnailChanged looks rows
        // up by number.
        indexThumbnails();
        int wasFlagged = -1;
        if (!flaggedKey.isNull()) {
            // The earlier selected item's position in the new list, or -1 when it was removed.
            const auto it = std::find(after.begin(), after.end(), flaggedKey);
            wasFlagged = it == after.end() ? -1 : int(it - after.begin());
        }
        // The feed's index is used only while the feed names a selected item and the index lies
        // within the rows.
        m_selectedRow = m_feed.selectedItem() ? m_feed.selectionIndex() : -1;
        if (m_selectedRow >= count())
            m_selectedRow = -1;
        // The selected row is told also when it is the same one: a change in place above read
        // it while no row was selected.
        if (wasFlagged >= 0 && wasFlagged != m_selectedRow)
            emit dataChanged(index(wasFlagged), index(wasFlagged), {isSelectedRole});
        if (m_selectedRow >= 0)
            emit dataChanged(index(m_selectedRow), index(m_selectedRow), {isSelectedRole});
    }
    // Both paths announce a changed count, so the count property follows either one.
    if (count() != oldCount)
        emit countChanged();
}

void HistoryItemsModel::reset(const std::vector<HistoryItem>& items) {
    // Rows, thumbnail index and selection are all replaced inside one reset, so views read the new
    // selection as they rebuild and need no dataChanged.
    beginResetModel();
    m_items = items;
    indexThumbnails();
    m_selectedRow = m_feed.selectedItem() ? m_feed.selectionIndex() : -1;
    if (m_selectedRow >= count())
        m_selectedRow = -1;
    endResetModel();
}

void HistoryItemsModel::indexThumbnails() {
    // Several rows can carry the same digest, so each digest keeps a list of row numbers.
    m_rowsByThumbnail.clear();
    for (int row = 0; row < int(m_items.size()); ++row) {
        if (const auto& digest = m_items[size_t(row)].thumbnailDigest)
            m_rowsByThumbnail[*digest].append(row);
    }
}

void HistoryItemsModel::selectionMoved() {
    const int previous = m_selectedRow;
    // The row losing the selection and the row gaining it are both repainted; a -1 or out-of-range
    // row is skipped.
    m_selectedRow = m_feed.selectedItem() ? m_feed.selectionIndex() : -1;
    for (int row : {previous, m_selectedRow}) {
        if (row >= 0 && row < count())
            emit dataChanged(index(row), index(row), {isSelectedRole});
    }
}

void HistoryItemsModel::thumbnailChanged(const QString& key) {
    // A digest that no row carries yields an empty list, so nothing is repainted.
    for (int row : m_rowsByThumbnail.value(key))
        emit dataChanged(index(row), index(row), {thumbnailRole});
}

} // namespace varnet
