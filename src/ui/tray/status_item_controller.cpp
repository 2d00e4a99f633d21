#include "ui/tray/status_item_controller.h"

#include "core/app_identity.h"
#include "core/byte_count.h"
#include "core/capture_filter.h"
#include "core/error.h"
#include "core/logging.h"
#include "platform/autostart.h"
#include "platform/workspace.h"
#include "settings/settings.h"
#include "ui/common/shortcut_text.h"
#include "ui/common/symbol_icon.h"
#include "ui/panel/history_feed.h"
#include "ui/tray/clear_history_confirmation.h"

#include <QCollator>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <algorithm>

namespace varnet {

namespace {

// The symbolic icon from the icon theme, so that a tray host can recolour it for its panel;
// without an installed one, ours in the text colour.
QIcon symbolicTrayIcon(const QString& name) {
    const QColor text = QGuiApplication::palette().color(QPalette::WindowText);
    return QIcon::fromTheme(name, symbolIcon::make(name, text));
}

} // namespace

StatusItemController::StatusItemController(HistoryFeed& feed, Settings& settings,
                                           Workspace& workspace, Autostart& launchAtLogin,
                                           bundleInfo::Values info, QObject* parent)
    : QObject(parent), m_feed(feed), m_settings(settings), m_workspace(workspace),
      m_launchAtLogin(launchAtLogin), m_info(std::move(info)), m_menu(std::make_unique<QMenu>()),
      m_panelMenu(std::make_unique<QMenu>()), m_trayIcon(std::make_unique<QSystemTrayIcon>()),
      m_confirmation(new ClearHistoryConfirmation(this)) {
    for (QMenu* menu : {m_menu.get(), m_panelMenu.get()}) {
        menu->setToolTipsVisible(true);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuWillOpen(*menu); });
        connect(menu, &QMenu::aboutToHide, this, [this, menu] { menuDidClose(*menu); });
    }
    updateTrayIcon();
    connect(&m_settings, &Settings::recordingPausedChanged, this,
            &StatusItemController::updateTrayIcon);
    m_trayIcon->setContextMenu(m_menu.get());
    // A plain click opens the same menu, as the item's only purpose is its menu.
    connect(m_trayIcon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger && !m_menu->isVisible())
                    m_menu->popup(QCursor::pos());
            });
}

StatusItemController::~StatusItemController() {
    if (m_openMenus > 0)
        m_feed.endObserving();
    m_openMenus = 0;
    // The tray item lets go of the menu before the menu goes.
    m_trayIcon.reset();
}

void StatusItemController::show() {
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        qCInfo(log::settings, "no system tray on this desktop; the shortcut still opens the panel");
    m_trayIcon->show();
}

void StatusItemController::menuWillOpen(QMenu& menu) {
    // The statistics line shows the feed. A tray host may announce an opening more than once:
    // the menu's own visibility counts, not the announcements.
    if (!menu.property("observing").toBool()) {
        menu.setProperty("observing", true);
        if (m_openMenus++ == 0)
            m_feed.beginObserving();
    }
    fillMenu(menu);
}

void StatusItemController::menuDidClose(QMenu& menu) {
    if (!menu.property("observing").toBool())
        return;
    menu.setProperty("observing", false);
    if (--m_openMenus == 0)
        m_feed.endObserving();
}

void StatusItemController::updateTrayIcon() {
    m_trayIcon->setIcon(symbolicTrayIcon(trayIconName(m_settings.recordingPaused())));
    m_trayIcon->setToolTip(m_settings.recordingPaused()
                               ? tr("%1 — Recording paused").arg(kApplicationName)
                               : kApplicationName);
}

QString StatusItemController::trayIconName(bool paused) {
    return paused ? QStringLiteral("org.varnet.Varnet-paused-symbolic")
                  : QStringLiteral("org.varnet.Varnet-symbolic");
}

QString StatusItemController::pauseTitle() {
    return tr("Pause Recording");
}

QAction* StatusItemController::addAction(QMenu& menu, const QString& title,
                                         std::function<void()> action) {
    QAction* item = menu.addAction(title);
    if (action)
        connect(item, &QAction::triggered, this, [action = std::move(action)] { action(); });
    return item;
}

void StatusItemController::rebuildMenu() {
    fillMenu(*m_menu);
}

void StatusItemController::fillMenu(QMenu& menu) {
    // Submenus of the last opening go with their entries.
    for (QMenu* submenu : menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        submenu->deleteLater();
    menu.clear();

    QAction* show = addAction(menu, QStringLiteral("Show Clipboard History"), [this] {
        if (onShowPanel)
            onShowPanel();
    });
    using shortcutBinding::Status;
    const Status status = shortcutStatus ? shortcutStatus() : Status::inForce;
    // A key that does not open the panel is not shown beside it.
    if (status == Status::inForce)
        if (const auto keys = shortcutText::menuSequence(m_settings.shortcut()))
            show->setShortcut(*keys);
    QAction* change = addAction(
        menu, status == Status::notOffered ? bindingTitle() : QStringLiteral("Change Shortcut…"),
        [this] {
            if (onChangeShortcut)
                onChangeShortcut();
        });
    if (status == Status::notOffered)
        change->setToolTip(
            shortcutBinding::steps(shortcutBinding::currentDesktop()).join(QLatin1Char('\n')));
    menu.addSeparator();

    // Copies are neither read nor kept while this is checked.
    QAction* pause = addAction(menu, pauseTitle(), [this] {
        m_settings.setRecordingPaused(!m_settings.recordingPaused());
    });
    pause->setCheckable(true);
    pause->setChecked(m_settings.recordingPaused());
    QAction* login =
        addAction(menu, QStringLiteral("Launch at Login"), [this] { toggleLaunchAtLogin(); });
    login->setCheckable(true);
    login->setChecked(m_launchAtLogin.isEnabled());
    QAction* plain = addAction(menu, QStringLiteral("Paste as Plain Text"), [this] {
        m_settings.setPastesPlainText(!m_settings.pastesPlainText());
    });
    plain->setCheckable(true);
    plain->setChecked(m_settings.pastesPlainText());
    plain->setToolTip(QStringLiteral("What Return does. Shift-Return always does the opposite."));

    QMenu* limits = menu.addMenu(QStringLiteral("History Limit"));
    for (const int limit : Settings::limitChoices) {
        QAction* entry = addAction(*limits, QStringLiteral("%1 items").arg(limit),
                                   [this, limit] { m_settings.setMaxItems(limit); });
        entry->setData(limit);
        entry->setCheckable(true);
        entry->setChecked(limit == m_settings.maxItems());
    }
    addIgnoreEntries(menu);
    menu.addSeparator();

    menu.addAction(statisticsLine(m_feed.itemCount(), m_feed.totalBytes()))->setEnabled(false);
    menu.addSeparator();

    if (onCheckForUpdates)
        addAction(menu, QStringLiteral("Check for Updates…"), [this] { onCheckForUpdates(); });
    addAction(menu, QStringLiteral("Report a Problem…"), [this] {
        if (onReportProblem)
            onReportProblem();
    });
    menu.addAction(versionTitle(m_info))->setEnabled(false);
    menu.addSeparator();

    addAction(menu, QStringLiteral("Clear History…"), [this] { askToClearHistory(); });
    menu.addSeparator();

    QAction* quit = addAction(menu, QStringLiteral("Quit ") + kApplicationName,
                              [] { QCoreApplication::quit(); });
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

void StatusItemController::addIgnoreEntries(QMenu& menu) {
    // The application in front as the menu opens, unless it is this one or always ignored.
    const auto front = m_workspace.frontmostApplication();
    if (front && !front->bundleID.isEmpty() && front->bundleID != kBundleIdentifier &&
        !CaptureFilter::defaultFilter().excludedBundleIDs.contains(front->bundleID)) {
        const QString id = front->bundleID;
        const QString name = nameOf(id);
        QAction* ignore = addAction(menu, QStringLiteral("Ignore Copies from ") + name,
                                    [this, id] { m_settings.toggleIgnored(id); });
        ignore->setData(id);
        ignore->setCheckable(true);
        ignore->setChecked(m_settings.ignoredBundleIDs().contains(id));
        ignore->setToolTip(QStringLiteral("Copies made in ") + name +
                           QStringLiteral(" are not recorded."));
    }

    const QStringList ignored = m_settings.sortedIgnoredBundleIDs();
    if (ignored.isEmpty())
        return;
    std::vector<std::pair<QString, QString>> apps; // identifier, name
    for (const QString& id : ignored)
        apps.emplace_back(id, nameOf(id));
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(apps.begin(), apps.end(), [&](const auto& a, const auto& b) {
        return collator.compare(a.second, b.second) < 0;
    });
    QMenu* submenu = menu.addMenu(QStringLiteral("Ignored Apps"));
    submenu->setToolTipsVisible(true);
    for (const auto& [id, name] : apps) {
        QAction* entry =
            addAction(*submenu, name, [this, id = id] { m_settings.toggleIgnored(id); });
        entry->setData(id);
        entry->setCheckable(true);
        entry->setChecked(true);
        entry->setToolTip(QStringLiteral("Click to record copies from ") + name +
                          QStringLiteral(" again."));
        if (appIcon) {
            const QIcon icon = appIcon(id);
            if (!icon.isNull())
                entry->setIcon(QIcon(icon.pixmap(16, 16)));
        }
    }
}

QString StatusItemController::nameOf(const QString& bundleID) const {
    const QString name = appName ? appName(bundleID) : QString();
    return name.isEmpty() ? bundleID : name;
}

void StatusItemController::toggleLaunchAtLogin() {
    try {
        m_launchAtLogin.setEnabled(!m_launchAtLogin.isEnabled());
    } catch (const Error& error) {
        qCCritical(log::settings, "launch at login: %s", error.what());
    }
}

void StatusItemController::askToClearHistory() {
    m_confirmation->ask([self = QPointer<StatusItemController>(this)] {
        if (self && self->onClearHistory)
            self->onClearHistory();
    });
}

QString StatusItemController::bindingTitle() {
    return QStringLiteral("Set a Key for “%1”…").arg(shortcutBinding::command());
}

QString StatusItemController::versionTitle(const std::optional<bundleInfo::Values>& info) {
    if (!info)
        return QStringLiteral("Version ?");
    const QString version = info->value(QStringLiteral("version"));
    const QString shortVersion = version.isEmpty() ? QStringLiteral("?") : version;
    const auto build = info->constFind(QStringLiteral("build"));
    if (build != info->cend() && !build->isEmpty() && *build != shortVersion)
        return QStringLiteral("Version %1 (%2)").arg(shortVersion, *build);
    return QStringLiteral("Version ") + shortVersion;
}

QString StatusItemController::statisticsLine(qint64 itemCount, qint64 totalBytes) {
    return QString::number(itemCount) + QStringLiteral(" item") +
           (itemCount == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" · ") +
           byteCount::format(totalBytes);
}

} // namespace varnet
