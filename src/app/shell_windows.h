#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

namespace varnet {

class AppDelegate;
class HistoryFeed;
class InputTrust;
class LaunchAtLogin;
class NoTrayNotice;
class PasteService;
class PermissionOnboardingController;
class Reports;
class ReportWindowController;
class Settings;
class ShortcutRecorderController;
class StatusItemController;
class UpdateChecker;
class Workspace;

// The tray item and the windows reached from it (shortcut recorder, onboarding, report window,
// update check), wired to the shell. Created once the services they use exist.
class ShellWindows : public QObject {
    Q_OBJECT
public:
    struct Services {
        HistoryFeed& feed;
        Settings& settings;
        Workspace& workspace;
        PasteService& pasteService;
        InputTrust& inputTrust;
    };

    ShellWindows(AppDelegate& shell, Services services);
    ~ShellWindows() override;

    // One second from now, when input is not trusted (and the desktop is not still restoring
    // an earlier grant): the desktop's request, then the onboarding window.
    void showOnboardingWhenUntrusted();
    // The global shortcut came into force, was refused, or turned out impossible here: the
    // menu, the recorder and the onboarding follow, and the first time the session is found to
    // offer no global shortcut at all, the onboarding shows how to bind one in the desktop.
    void shortcutStatusChanged();

    StatusItemController& statusItem() const { return *m_statusItem; }
    ShortcutRecorderController& shortcutRecorder() const { return *m_shortcutRecorder; }
    PermissionOnboardingController& onboarding() const { return *m_onboarding; }
    ReportWindowController& reportWindow() const { return *m_reportWindow; }
    NoTrayNotice& noTrayNotice() const { return *m_noTray; }
    // Only when the bundle information names an update feed.
    UpdateChecker* updater() const { return m_updater.get(); }

private:
    void decideOnboarding();

    Services m_services;
    bool m_onboardingDue = false;
    QPointer<AppDelegate> m_shell;
    QPointer<Reports> m_reports;
    std::unique_ptr<LaunchAtLogin> m_launchAtLogin;
    std::unique_ptr<PermissionOnboardingController> m_onboarding;
    std::unique_ptr<ReportWindowController> m_reportWindow;
    std::unique_ptr<UpdateChecker> m_updater;
    std::unique_ptr<StatusItemController> m_statusItem;
    std::unique_ptr<ShortcutRecorderController> m_shortcutRecorder;
    std::unique_ptr<NoTrayNotice> m_noTray;
};

} // namespace varnet
