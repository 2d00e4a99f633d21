#pragma once

#include "core/history_item.h"
#include "paste/paste_mode.h"
#include "ui/panel/browser_key_map.h"
#include "ui/panel/history_items_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

class QMenu;

namespace varnet {

class HistoryFeed;
class PasteService;
class PasteboardMonitor;
class PreviewPresenter;
class Settings;

// One entry of an item's context menu.
struct ItemMenuEntry {
    enum class Action { togglePin, toggleIgnored, remove };
    QString text;
    Action action;
    bool operator==(const ItemMenuEntry&) const = default;
};

// The browser view's rules: what the search bar, the results, the footer and the empty state
// show, and what every key press, click and menu command does to the feed and the preview.
// The QML view binds to it and forwards its keys.
class HistoryBrowser : public QObject {
    Q_OBJECT
    Q_PROPERTY(HistoryItemsModel* items READ items CONSTANT)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool gridMode READ gridMode NOTIFY modeChanged)
    Q_PROPERTY(int selectionIndex READ selectionIndex NOTIFY selectionIndexChanged)
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(QString firstHash READ firstHash NOTIFY firstHashChanged)
    Q_PROPERTY(QString emptySymbol READ emptySymbol NOTIFY queryChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY queryChanged)
    Q_PROPERTY(QVariantList hints READ hints NOTIFY hintsChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY countChanged)
    Q_PROPERTY(QString placeholder READ placeholder CONSTANT)
    Q_PROPERTY(QString modeTooltip READ modeTooltip CONSTANT)
    Q_PROPERTY(QString pinTooltip READ pinTooltip CONSTANT)
    Q_PROPERTY(QString unpinTooltip READ unpinTooltip CONSTANT)
    Q_PROPERTY(QString deleteTooltip READ deleteTooltip CONSTANT)
    Q_PROPERTY(QString pinnedTooltip READ pinnedTooltip CONSTANT)
    Q_PROPERTY(bool quickPicksShown READ quickPicksShown NOTIFY quickPicksShownChanged)
    Q_PROPERTY(QString menuTooltip READ menuTooltip CONSTANT)
    Q_PROPERTY(QString pausedText READ pausedText NOTIFY pausedChanged)
public:
    HistoryBrowser(HistoryFeed& feed, PasteboardMonitor* monitor, PasteService& pasteService,
                   Settings& settings, PreviewPresenter& preview, QObject* parent = nullptr);
    ~HistoryBrowser() override;

    HistoryItemsModel* items() const { return m_items; }
    QString query() const;
    void setQuery(const QString& query);
    bool gridMode() const;
    int selectionIndex() const;
    int revision() const;
    QString firstHash() const;
    QString emptySymbol() const;
    QString emptyText() const;
    // The footer's key caps and labels, each {key, label}.
    QVariantList hints() const;
    QString countText() const;
    QString placeholder() const;
    QString modeTooltip() const;
    QString pinTooltip() const;
    QString unpinTooltip() const;
    QString deleteTooltip() const;
    QString pinnedTooltip() const;
    // The search bar's menu button: its name, also for assistive technologies.
    QString menuTooltip() const;
    // "Recording paused" while copies are not recorded; empty otherwise.
    QString pausedText() const;
    double gridWidth() const { return m_gridWidth; }
    double viewHeight() const { return m_viewHeight; }
    // Whether the first nine results show their quick-pick digits: while Alt alone is held.
    bool quickPicksShown() const { return m_quickPicksShown; }

    // A key press while the panel has the focus; true when it was consumed.
    Q_INVOKABLE bool handleKey(int key, int modifiers, const QString& text, bool autoRepeat);
    bool handleKey(const BrowserKeyPress& press);
    Q_INVOKABLE void handleKeyRelease(int key);
    // A single click on a row or card: selects it and pastes it at once.
    Q_INVOKABLE void clickItem(int index);
    Q_INVOKABLE void togglePinAt(int index);
    Q_INVOKABLE void deleteAt(int index);
    Q_INVOKABLE void loadThumbnail(int index);
    Q_INVOKABLE void setGridWidth(double width);
    // The height of the results area, which sets how far Page Up and Page Down go.
    Q_INVOKABLE void setViewHeight(double height);
    Q_INVOKABLE void toggleMode();
    Q_INVOKABLE void clearQuery();
    // The search field's own Return.
    Q_INVOKABLE void submit();
    // A secondary click: the item's menu at the pointer.
    Q_INVOKABLE void openItemMenu(int index);
    // The menu button: the application's menu, below the button (global coordinates).
    Q_INVOKABLE void openMainMenu(int x, int y);

    // The item menu's entries, in order; the view draws a separator before "Delete".
    std::vector<ItemMenuEntry> itemMenu(const HistoryItem& item) const;
    void runMenuEntry(const HistoryItem& item, ItemMenuEntry::Action action);

    // Closes the panel (Escape without a preview).
    std::function<void()> onDismiss;
    // Told while a context menu is open, so that the panel stays although it lost the focus.
    std::function<void(bool open)> onMenuOpen;
    // The application's menu, the same the tray shows; none where nothing supplies it.
    std::function<QMenu*()> mainMenu;
    // The source application's display name, for the item menu.
    std::function<std::optional<QString>(const QString& bundleID)> appName;

signals:
    void queryChanged();
    void modeChanged();
    void selectionIndexChanged();
    void revisionChanged();
    void firstHashChanged();
    void hintsChanged();
    void countChanged();
    void quickPicksShownChanged();
    void pausedChanged();

private:
    void move(int delta);
    void moveVertically(int rows);
    void movePage(int pages);
    void setQuickPicksShown(bool shown);
    void activateSelection(std::optional<PasteMode> mode);
    void deleteSelection();
    void togglePin(const HistoryItem& item);
    void remove(const HistoryItem& item);
    BrowserKeyState keyState() const;

    HistoryFeed& m_feed;
    QPointer<PasteboardMonitor> m_monitor;
    PasteService& m_pasteService;
    Settings& m_settings;
    PreviewPresenter& m_preview;
    HistoryItemsModel* m_items;
    double m_gridWidth = 0;
    double m_viewHeight = 0;
    bool m_quickPicksShown = false;
    QString m_firstHash;
};

} // namespace varnet
