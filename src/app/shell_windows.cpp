#include "app/shell_windows.h"

#include "app/app_delegate.h"
#include "core/logging.h"
#include "paste/accessibility_permission.h"
#include "paste/paste_service.h"
#include "reports/bundle_info.h"
#include "reports/report_model.h"
#include "reports/reports.h"
#include "settings/launch_at_login.h"
#include "settings/settings.h"
#include "ui/common/app_icon_provider.h"
#include "ui/common/shortcut_binding.h"
#include "ui/tray/status_item_controller.h"
#include "ui/windows/no_tray_notice.h"
#include "ui/windows/permission_onboarding_controller.h"
#include "ui/windows/report_window_controller.h"
#include "ui/windows/shortcut_recorder_controller.h"
#include "ui/windows/update_checker.h"

#include <QPointer>
#include <QTimer>

namespace varnet {

ShellWindows::ShellWindows(AppDelegate& shell, Services services)
    : m_services(services), m_shell(&shell), m_launchAtLogin(std::make_unique<LaunchAtLogin>()) {
    const QPointer<AppDelegate> self(&shell);
    const auto status = [self] {
        return self ? self->shortcutStatus() : shortcutBinding::Status::inForce;
    };
    const bundleInfo::Values info = bundleInfo::load();

    // The onboarding controller, told about trust through the paste service.
    m_onboarding = std::make_unique<PermissionOnboardingController>(
        services.pasteService, services.inputTrust, shortcutBinding::inWaylandSession());
    // A desktop that answers later (the portal's dialog, a session it ends) is followed at
    // once, so the panel's footer never offers a paste that cannot happen.
    services.inputTrust.onChanged = [self = QPointer<ShellWindows>(this)] {
        if (!self)
            return;
        self->m_services.pasteService.refreshTrust();
        self->decideOnboarding();
    };

    // The report window shows whatever model the report service makes, including the one for a
    // crash found while it started.
    Reports& reports = Reports::shared();
    m_reports = &reports;
    m_reportWindow = std::make_unique<ReportWindowController>(reports);
    reports.onPresent = [window = m_reportWindow.get()](ReportModel& model) {
        window->show(model);
    };
    if (ReportModel* pending = reports.model())
        m_reportWindow->show(*pending);

    // The status menu.
    m_statusItem = std::make_unique<StatusItemController>(
        services.feed, services.settings, services.workspace, *m_launchAtLogin, info);
    m_statusItem->appName = [](const QString& id) {
        return AppIconProvider::shared().name(id).value_or(QString());
    };
    m_statusItem->appIcon = [](const QString& id) { return AppIconProvider::shared().icon(id); };
    m_statusItem->onShowPanel = [self] {
        if (self)
            self->togglePanel();
    };
    m_statusItem->onClearHistory = [self] {
        if (self)
            self->clearHistory();
    };
    m_statusItem->onChangeShortcut = [this] { m_shortcutRecorder->show(); };
    m_statusItem->shortcutStatus = status;
    m_statusItem->onReportProblem = [] { Reports::shared().showWindow(); };
    // Packages from the distribution update through its package manager: without a feed of
    // our own there is nothing to check.
    const QString feed = info.value(QStringLiteral("updateFeed")).trimmed();
    if (!feed.isEmpty()) {
        m_updater =
            std::make_unique<UpdateChecker>(QUrl(feed), info.value(QStringLiteral("version")));
        m_statusItem->onCheckForUpdates = [updater = m_updater.get()] { updater->check(); };
    }
    m_statusItem->show();

    // The shortcut recorder puts a new shortcut in force through the shell.
    m_shortcutRecorder = std::make_unique<ShortcutRecorderController>(
        services.settings,
        [self](const Shortcut& shortcut) { return self && self->apply(shortcut); });
    m_shortcutRecorder->shortcutStatus = status;

    // Without a tray, once: how to reach the history and its settings.
    m_noTray = std::make_unique<NoTrayNotice>(services.settings, *m_launchAtLogin);
    m_noTray->shortcutStatus = status;
    m_noTray->checkAfterLaunch();
}

ShellWindows::~ShellWindows() {
    if (m_reports)
        m_reports->onPresent = nullptr;
}

void ShellWindows::showOnboardingWhenUntrusted() {
    if (m_services.pasteService.isTrusted())
        return;
    QTimer::singleShot(1000, this, [this] {
        m_onboardingDue = true;
        decideOnboarding();
    });
}

void ShellWindows::decideOnboarding() {
    // A grant the desktop restores from an earlier launch arrives after the launch: whoever
    // agreed before is not asked again, however long the desktop takes to say so.
    if (!m_onboardingDue || m_services.inputTrust.isAnswerPending())
        return;
    m_onboardingDue = false;
    m_services.pasteService.refreshTrust();
    if (m_services.pasteService.isTrusted())
        return;
    qCInfo(log::paste,
           "paste keystrokes are not allowed; asking the desktop and showing how to allow them");
    accessibilityPermission::prompt(m_services.inputTrust);
    m_onboarding->show();
}

void ShellWindows::shortcutStatusChanged() {
    const bool offered =
        !m_shell || m_shell->shortcutStatus() != shortcutBinding::Status::notOffered;
    m_shortcutRecorder->refresh();
    m_onboarding->setBindingSteps(
        offered ? QStringList() : shortcutBinding::steps(shortcutBinding::currentDesktop()));
    if (offered || m_services.settings.bindingHelpShown())
        return;
    // Once: later the tray menu and the recorder still say how.
    m_services.settings.setBindingHelpShown(true);
    m_onboarding->show();
}

} // namespace varnet
