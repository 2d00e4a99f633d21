#include "ui/panel/history_browser.h"

#include "capture/pasteboard_monitor.h"
#include "core/app_identity.h"
#include "core/capture_filter.h"
#include "paste/paste_service.h"
#include "settings/settings.h"
#include "ui/panel/grid_navigation.h"
#include "ui/panel/history_feed.h"
#include "ui/panel/history_items_model.h"
#include "ui/panel/preview_presenter.h"

#include <QCursor>
#include <QMenu>
#include <QVariantMap>

namespace varnet {

namespace {

QVariantMap hint(const QKeySequence& keys, const QString& label) {
    return {{QStringLiteral("key"), browserKeyMap::capText(keys)},
            {QStringLiteral("label"), label}};
}

QString withKeys(const QString& text, const QKeySequence& keys) {
    return QStringLiteral("%1 (%2)").arg(text, browserKeyMap::capText(keys));
}

} // namespace

HistoryBrowser::HistoryBrowser(HistoryFeed& feed, PasteboardMonitor* monitor,
                               PasteService& pasteService, Settings& settings,
                               PreviewPresenter& preview, QObject* parent)
    : QObject(parent), m_feed(feed), m_monitor(monitor), m_pasteService(pasteService),
      m_settings(settings), m_preview(preview), m_items(new HistoryItemsModel(feed, this)) {
    connect(&feed, &HistoryFeed::queryChanged, this, &HistoryBrowser::queryChanged);
    connect(&feed, &HistoryFeed::queryChanged, this, &HistoryBrowser::hintsChanged);
    connect(&feed, &HistoryFeed::modeChanged, this, &HistoryBrowser::modeChanged);
    connect(&feed, &HistoryFeed::selectionIndexChanged, this,
            &HistoryBrowser::selectionIndexChanged);
    connect(&feed, &HistoryFeed::selectionIndexChanged, this, &HistoryBrowser::hintsChanged);
    connect(&feed, &HistoryFeed::revisionChanged, this, &HistoryBrowser::revisionChanged);
    // An Alt released while the panel was closed is never heard.
    connect(&feed, &HistoryFeed::revisionChanged, this, [this] { setQuickPicksShown(false); });
    connect(&feed, &HistoryFeed::itemsChanged, this, [this] {
        emit hintsChanged();
        const QString first = firstHash();
        if (first != m_firstHash) {
            m_firstHash = first;
            emit firstHashChanged();
        }
    });
    connect(m_items, &HistoryItemsModel::countChanged, this, &HistoryBrowser::countChanged);
    connect(&pasteService, &PasteService::isTrustedChanged, this, &HistoryBrowser::hintsChanged);
    connect(&settings, &Settings::pastesPlainTextChanged, this, &HistoryBrowser::hintsChanged);
    connect(&settings, &Settings::recordingPausedChanged, this, &HistoryBrowser::pausedChanged);
    m_firstHash = firstHash();
}

HistoryBrowser::~HistoryBrowser() = default;

QString HistoryBrowser::query() const {
    return m_feed.query();
}

void HistoryBrowser::setQuery(const QString& query) {
    m_feed.setQuery(query);
}

bool HistoryBrowser::gridMode() const {
    return m_feed.mode() == BrowseMode::grid;
}

int HistoryBrowser::selectionIndex() const {
    return m_feed.selectionIndex();
}

int HistoryBrowser::revision() const {
    return m_feed.revision();
}

QString HistoryBrowser::firstHash() const {
    return m_feed.items().empty() ? QString() : m_feed.items().front().contentHash;
}

QString HistoryBrowser::emptySymbol() const {
    return m_feed.query().isEmpty() ? QStringLiteral("clipboard") : QStringLiteral("search");
}

QString HistoryBrowser::emptyText() const {
    return m_feed.query().isEmpty() ? tr("No clipboard history yet") : tr("No matches");
}

QVariantList HistoryBrowser::hints() const {
    const std::optional<HistoryItem> selected = m_feed.selectedItem();
    const bool pinned = selected && selected->pinnedAt;
    const QKeySequence previewKeys =
        m_feed.query().isEmpty() ? QKeySequence(Qt::Key_Space) : QKeySequence(Qt::CTRL | Qt::Key_Y);
    return {
        hint(QKeySequence(Qt::Key_Return), m_pasteService.isTrusted() ? tr("Paste") : tr("Copy")),
        hint(QKeySequence(Qt::SHIFT | Qt::Key_Return),
             m_settings.pastesPlainText() ? tr("Keep format") : tr("Plain text")),
        hint(previewKeys, tr("Preview")),
        hint(QKeySequence(Qt::CTRL | Qt::Key_G), tr("Grid")),
        hint(QKeySequence(Qt::CTRL | Qt::Key_P), pinned ? tr("Unpin") : tr("Pin")),
        hint(QKeySequence(Qt::CTRL | Qt::Key_Backspace), tr("Delete")),
    };
}

QString HistoryBrowser::countText() const {
    const int count = m_items->count();
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

QString HistoryBrowser::placeholder() const {
    return tr("Search clipboard history");
}

QString HistoryBrowser::modeTooltip() const {
    return withKeys(tr("Toggle grid"), QKeySequence(Qt::CTRL | Qt::Key_G));
}

QString HistoryBrowser::menuTooltip() const {
    return tr("Menu");
}

QString HistoryBrowser::pausedText() const {
    return m_settings.recordingPaused() ? tr("Recording paused") : QString();
}

QString HistoryBrowser::pinTooltip() const {
    return withKeys(tr("Pin"), QKeySequence(Qt::CTRL | Qt::Key_P));
}

QString HistoryBrowser::unpinTooltip() const {
    return withKeys(tr("Unpin"), QKeySequence(Qt::CTRL | Qt::Key_P));
}

QString HistoryBrowser::deleteTooltip() const {
    return withKeys(tr("Delete"), QKeySequence(Qt::CTRL | Qt::Key_Backspace));
}

QString HistoryBrowser::pinnedTooltip() const {
    return tr("Pinned");
}

BrowserKeyState HistoryBrowser::keyState() const {
    return {m_feed.mode(), m_feed.selectedItem().has_value(), m_preview.showing(),
            m_feed.query().isEmpty()};
}

bool HistoryBrowser::handleKey(int key, int modifiers, const QString& text, bool autoRepeat) {
    return handleKey({key, Qt::KeyboardModifiers(modifiers), text, autoRepeat});
}

bool HistoryBrowser::handleKey(const BrowserKeyPress& press) {
    const Qt::KeyboardModifiers held = press.modifiers & ~Qt::KeypadModifier;
    setQuickPicksShown(press.key == Qt::Key_Alt ? (held & ~Qt::AltModifier) == Qt::NoModifier
                                                : held == Qt::AltModifier);
    switch (browserKeyMap::command(press, keyState())) {
    case BrowserCommand::passOn:
        return false;
    case BrowserCommand::moveUp:
        moveVertically(-1);
        break;
    case BrowserCommand::moveDown:
        moveVertically(1);
        break;
    case BrowserCommand::moveLeft:
        move(-1);
        break;
    case BrowserCommand::moveRight:
        move(1);
        break;
    case BrowserCommand::activate: {
        // Shift inverts the plain-text setting.
        const bool plain =
            m_settings.pastesPlainText() != press.modifiers.testFlag(Qt::ShiftModifier);
        activateSelection(plain ? PasteMode::plainText : PasteMode::preserveFormatting);
        break;
    }
    case BrowserCommand::hidePreview:
        m_preview.hide();
        break;
    case BrowserCommand::dismiss:
        if (onDismiss)
            onDismiss();
        break;
    case BrowserCommand::togglePreview:
        m_preview.toggle(m_feed.selectedItem(), m_feed);
        break;
    case BrowserCommand::deleteSelection:
        deleteSelection();
        break;
    case BrowserCommand::toggleMode:
        toggleMode();
        break;
    case BrowserCommand::togglePin:
        if (const auto selected = m_feed.selectedItem())
            togglePin(*selected);
        break;
    case BrowserCommand::pageUp:
        movePage(-1);
        break;
    case BrowserCommand::pageDown:
        movePage(1);
        break;
    case BrowserCommand::moveToFirst:
        move(-m_feed.selectionIndex());
        break;
    case BrowserCommand::moveToLast:
        move(int(m_feed.items().size()) - 1 - m_feed.selectionIndex());
        break;
    case BrowserCommand::quickPick:
        // A held key picks once.
        if (!press.autoRepeat)
            clickItem(browserKeyMap::quickPickIndex(press));
        break;
    }
    return true;
}

void HistoryBrowser::handleKeyRelease(int key) {
    if (key == Qt::Key_Alt)
        setQuickPicksShown(false);
}

void HistoryBrowser::setQuickPicksShown(bool shown) {
    if (m_quickPicksShown == shown)
        return;
    m_quickPicksShown = shown;
    emit quickPicksShownChanged();
}

void HistoryBrowser::move(int delta) {
    m_feed.moveSelection(delta);
    // An open preview follows the selection.
    const std::optional<HistoryItem> selected = m_feed.selectedItem();
    if (m_preview.showing() && selected &&
        (!m_preview.item() || m_preview.item()->contentHash != selected->contentHash))
        m_preview.show(*selected, m_feed);
}

void HistoryBrowser::moveVertically(int rows) {
    const int count = int(m_feed.items().size());
    if (m_feed.mode() == BrowseMode::list || count == 0) {
        move(rows);
        return;
    }
    const int current = m_feed.selectionIndex();
    const int columns = gridNavigation::columns(m_gridWidth);
    move(gridNavigation::verticalTarget(current, rows, columns, count) - current);
}

void HistoryBrowser::movePage(int pages) {
    const bool grid = m_feed.mode() == BrowseMode::grid;
    const int rows = grid ? gridNavigation::gridRowsInView(m_viewHeight)
                          : gridNavigation::listRowsInView(m_viewHeight);
    const int columns = grid ? gridNavigation::columns(m_gridWidth) : 1;
    const int current = m_feed.selectionIndex();
    move(gridNavigation::pageTarget(current, pages * rows, columns, int(m_feed.items().size())) -
         current);
}

void HistoryBrowser::activateSelection(std::optional<PasteMode> mode) {
    const std::optional<HistoryItem> selected = m_feed.selectedItem();
    if (!selected)
        return;
    const PasteMode chosen = mode.value_or(
        m_settings.pastesPlainText() ? PasteMode::plainText : PasteMode::preserveFormatting);
    m_feed.activate(*selected, m_monitor.data(), chosen);
}

void HistoryBrowser::deleteSelection() {
    // Not while previewing: the preview shows what would go.
    if (m_preview.showing())
        return;
    if (const auto selected = m_feed.selectedItem())
        remove(*selected);
}

void HistoryBrowser::togglePin(const HistoryItem& item) {
    m_feed.togglePin(item);
}

void HistoryBrowser::remove(const HistoryItem& item) {
    m_feed.deleteItem(item);
}

void HistoryBrowser::clickItem(int index) {
    const HistoryItem* item = m_items->itemAt(index);
    if (!item)
        return;
    m_feed.select(*item);
    activateSelection(std::nullopt);
}

void HistoryBrowser::togglePinAt(int index) {
    if (const HistoryItem* item = m_items->itemAt(index))
        togglePin(*item);
}

void HistoryBrowser::deleteAt(int index) {
    if (const HistoryItem* item = m_items->itemAt(index))
        remove(*item);
}

void HistoryBrowser::loadThumbnail(int index) {
    if (const HistoryItem* item = m_items->itemAt(index))
        m_feed.loadThumbnailIfNeeded(*item);
}

void HistoryBrowser::setGridWidth(double width) {
    m_gridWidth = width;
}

void HistoryBrowser::setViewHeight(double height) {
    m_viewHeight = height;
}

void HistoryBrowser::toggleMode() {
    m_feed.setMode(m_feed.mode() == BrowseMode::grid ? BrowseMode::list : BrowseMode::grid);
}

void HistoryBrowser::clearQuery() {
    m_feed.setQuery(QString());
}

void HistoryBrowser::submit() {
    activateSelection(std::nullopt);
}

std::vector<ItemMenuEntry> HistoryBrowser::itemMenu(const HistoryItem& item) const {
    std::vector<ItemMenuEntry> entries;
    entries.push_back({item.pinnedAt ? tr("Unpin") : tr("Pin"), ItemMenuEntry::Action::togglePin});
    const std::optional<QString>& source = item.sourceBundleID;
    if (source && *source != kBundleIdentifier &&
        !CaptureFilter::defaultFilter().excludedBundleIDs.contains(*source)) {
        const QString name = (appName ? appName(*source) : std::nullopt).value_or(*source);
        const QString text = m_settings.ignoredBundleIDs().contains(*source)
                                 ? tr("Record Copies from %1 Again").arg(name)
                                 : tr("Ignore Copies from %1").arg(name);
        entries.push_back({text, ItemMenuEntry::Action::toggleIgnored});
    }
    entries.push_back({tr("Delete"), ItemMenuEntry::Action::remove});
    return entries;
}

void HistoryBrowser::runMenuEntry(const HistoryItem& item, ItemMenuEntry::Action action) {
    switch (action) {
    case ItemMenuEntry::Action::togglePin:
        togglePin(item);
        break;
    case ItemMenuEntry::Action::toggleIgnored:
        if (item.sourceBundleID)
            m_settings.toggleIgnored(*item.sourceBundleID);
        break;
    case ItemMenuEntry::Action::remove:
        remove(item);
        break;
    }
}

void HistoryBrowser::openItemMenu(int index) {
    const HistoryItem* found = m_items->itemAt(index);
    if (!found)
        return;
    const HistoryItem item = *found;
    auto* menu = new QMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const ItemMenuEntry& entry : itemMenu(item)) {
        if (entry.action == ItemMenuEntry::Action::remove)
            menu->addSeparator();
        QAction* action = menu->addAction(entry.text);
        connect(action, &QAction::triggered, this,
                [this, item, what = entry.action] { runMenuEntry(item, what); });
    }
    if (onMenuOpen)
        onMenuOpen(true);
    connect(menu, &QMenu::aboutToHide, this, [this] {
        if (onMenuOpen)
            onMenuOpen(false);
    });
    menu->popup(QCursor::pos());
}

void HistoryBrowser::openMainMenu(int x, int y) {
    QMenu* menu = mainMenu ? mainMenu() : nullptr;
    if (!menu || menu->isVisible())
        return;
    if (onMenuOpen)
        onMenuOpen(true);
    connect(
        menu, &QMenu::aboutToHide, this,
        [this] {
            if (onMenuOpen)
                onMenuOpen(false);
        },
        Qt::SingleShotConnection);
    menu->popup(QPoint(x, y));
}

} // namespace varnet
