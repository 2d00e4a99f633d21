#pragma once

#include "reports/bundle_info.h"
#include "ui/common/shortcut_binding.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace varnet {

class Autostart;
class ClearHistoryConfirmation;
class HistoryFeed;
class Settings;
class Workspace;

// The tray item and the application's menu. One definition fills two menus, the tray's and the
// one the panel's menu button opens (where a desktop has no tray it is the only way to the
// settings), each rebuilt from the current state every time it is about to open; what belongs
// to other parts of the application goes out through the on… callbacks.
class StatusItemController : public QObject {
    Q_OBJECT
public:
    // `info` is the bundle information the version line is read from.
    StatusItemController(HistoryFeed& feed, Settings& settings, Workspace& workspace,
                         Autostart& launchAtLogin, bundleInfo::Values info,
                         QObject* parent = nullptr);
    ~StatusItemController() override;

    std::function<void()> onShowPanel;
    std::function<void()> onClearHistory;
    std::function<void()> onChangeShortcut;
    // "Check for Updates…" is offered only while this is set.
    std::function<void()> onCheckForUpdates;
    std::function<void()> onReportProblem;
    // Where the global shortcut stands; in force while unset. The menu shows the key only
    // while it works, and where no key can be taken here it offers the binding help instead
    // of "Change Shortcut…".
    std::function<shortcutBinding::Status()> shortcutStatus;
    // An installed application's name and icon by identifier; empty when unknown. Without them
    // the bare identifier is shown, without an icon.
    std::function<QString(const QString&)> appName;
    std::function<QIcon(const QString&)> appIcon;

    // Puts the item into the tray; without any tray host says so once in the log.
    void show();

    QSystemTrayIcon& trayIcon() const { return *m_trayIcon; }
    QMenu& menu() const { return *m_menu; }
    // The same menu for the panel's menu button.
    QMenu& panelMenu() const { return *m_panelMenu; }
    ClearHistoryConfirmation& clearConfirmation() const { return *m_confirmation; }

    // Replaces the tray menu's entries by ones built from the current state.
    void rebuildMenu();
    // The one definition of the menu: fills any menu with the entries of the current state.
    void fillMenu(QMenu& menu);

    // "Version 1.4 (57)", or "Version 1.4" when the build is missing or the same.
    static QString versionTitle(const std::optional<bundleInfo::Values>& info);
    // "Set a Key for “varnet toggle”…": the entry in place of "Change Shortcut…" where the
    // session offers no global shortcut.
    static QString bindingTitle();
    // "1 item · 12 kB", "42 items · 3.1 MB".
    static QString statisticsLine(qint64 itemCount, qint64 totalBytes);

    // "Pause Recording": checked while copies are not recorded.
    static QString pauseTitle();
    // The tray's symbol: the clipboard, or the paused clipboard.
    static QString trayIconName(bool paused);

private:
    void menuWillOpen(QMenu& menu);
    void menuDidClose(QMenu& menu);
    void updateTrayIcon();
    QAction* addAction(QMenu& menu, const QString& title, std::function<void()> action);
    void addIgnoreEntries(QMenu& menu);
    void toggleLaunchAtLogin();
    void askToClearHistory();
    QString nameOf(const QString& bundleID) const;

    HistoryFeed& m_feed;
    Settings& m_settings;
    Workspace& m_workspace;
    Autostart& m_launchAtLogin;
    bundleInfo::Values m_info;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QMenu> m_panelMenu;
    std::unique_ptr<QSystemTrayIcon> m_trayIcon;
    ClearHistoryConfirmation* m_confirmation;
    // How many of the two menus are open: the feed is observed while any is.
    int m_openMenus = 0;
};

} // namespace varnet
