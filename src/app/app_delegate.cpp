#include "app/app_delegate.h"

#include "app/bus/bus_service.h"
#include "app/launch_icons.h"
#include "app/session/wayland_hot_keys.h"
#include "app/session/wayland_keys.h"
#include "app/session/wayland_session.h"
#include "app/shell_windows.h"
#include "app/startup_failure_alert.h"
#include "capture/pasteboard_monitor.h"
#include "core/app_identity.h"
#include "core/capture_filter.h"
#include "core/error.h"
#include "core/logging.h"
#include "hotkey/hot_key_center.h"
#include "ocr/ocr_indexer.h"
#include "paste/paste_service.h"
#include "platform/headless/headless_desktop.h"
#include "platform/headless/memory_pasteboard.h"
#include "platform/linux/tesseract_engine.h"
#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_input_idle.h"
#include "platform/wayland/wayland_panel_windows.h"
#include "platform/wayland/wayland_pasteboard.h"
#include "platform/wayland/wayland_workspace.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_input_idle.h"
#include "platform/x11/x11_input_trust.h"
#include "platform/x11/x11_panel_windows.h"
#include "platform/x11/x11_pasteboard.h"
#include "platform/x11/x11_synthetic_keys.h"
#include "platform/x11/x11_workspace.h"
#include "reports/reports.h"
#include "settings/launch_at_login.h"
#include "settings/settings.h"
#include "storage/app_paths.h"
#include "storage/blob_store.h"
#include "storage/history_salvage.h"
#include "storage/history_store.h"
#include "storage/legacy_migration.h"
#include "core/future_callbacks.h"
#include "ui/common/shortcut_binding.h"
#include "ui/panel/history_browser.h"
#include "ui/panel/history_feed.h"
#include "ui/panel/history_panel_controller.h"
#include "ui/tray/status_item_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <memory>

namespace varnet {

namespace {

// The settings file's terminal paste keystrokes; a value that names none is reported and left out.
terminalPasteKeys::Overrides userTerminalPasteKeys(const Settings& settings) {
    QStringList rejected;
    auto overrides = terminalPasteKeys::overrides(settings.terminalPasteKeys(), &rejected);
    for (const QString& entry : rejected)
        qCWarning(log::settings,
                  "TerminalPasteKeys: %s names no paste keystroke (Ctrl+Shift+V, Shift+Insert "
                  "or Ctrl+V); the built-in one is used",
                  qUtf8Printable(entry));
    return overrides;
}

} // namespace

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching() {
    // 1–3. Icon diagnostics around the application icon.
    launchIcons::assign();

    // 4–5. The former edition's folder and preferences, before anything opens the history.
    legacyMigration::moveSupportDirectory();
    {
        const QString formerFile = appPaths::settingsFile(kFormerBundleIdentifier);
        std::unique_ptr<QSettings> former;
        if (QFileInfo::exists(formerFile))
            former = std::make_unique<QSettings>(formerFile, QSettings::IniFormat);
        QSettings standard(appPaths::settingsFile(kBundleIdentifier), QSettings::IniFormat);
        legacyMigration::copySettings(former.get(), standard);
    }

    // 6.
    startReports();

    // 7–8. The blob store and the history store in the support directory.
    try {
        blobs = std::make_unique<BlobStore>(
            QDir(appPaths::supportDirectory()).filePath(QStringLiteral("blobs")));
        const QString historyFile =
            QDir(appPaths::supportDirectory()).filePath(QStringLiteral("history.sqlite"));
        historyTrouble.started(historySalvage::prepare(historyFile, *blobs));
        store = std::make_unique<HistoryStore>(historyFile, *blobs);
    } catch (const Error& error) {
        qCCritical(log::app, "failed to start: %s", error.what());
        presentStartupFailure(error);
        return;
    }

    // The desktop services come first: the monitor asks the workspace for the frontmost app.
    const std::shared_ptr<X11Connection> x11 = X11Connection::fromApplication();
    wayland = waylandSession::open(x11 != nullptr);
    createDesktopServices(x11);
    createCaptureServices(x11);
    // 9. The feed.
    feed = std::make_unique<HistoryFeed>(*store, *blobs, *pasteboard);
    // 10. The monitor with the default filter; the settings add the user's list below.
    monitor = std::make_unique<PasteboardMonitor>(*pasteboard, *workspace,
                                                  CaptureFilter::defaultFilter());
    monitor->userIdleSeconds = [idle = inputIdle.get()] { return idle->secondsSinceLastInput(); };
    // 11.
    monitor->onCapture = [self = QPointer<AppDelegate>(this)](const PasteboardSnapshot& s) {
        if (self)
            self->handle(s);
    };
    // 12. Settings from the standard settings file.
    settings = std::make_unique<Settings>(
        std::make_unique<QSettings>(appPaths::settingsFile(kBundleIdentifier),
                                    QSettings::IniFormat),
        CaptureFilter::defaultFilter().excludedBundleIDs);
    // 13–14. The monitor's exclusions: the filter's own and the user's ignore list.
    monitor->filter.excludedBundleIDs =
        CaptureFilter::defaultFilter().excludedBundleIDs + settings->ignoredBundleIDs();
    settings->onIgnoredAppsChanged =
        [m = QPointer<PasteboardMonitor>(monitor.get())](const QSet<QString>& ids) {
            if (m)
                m->filter.excludedBundleIDs = ids;
        };
    // Recording paused in an earlier run, or by the command line meanwhile, stays paused.
    monitor->setPaused(settings->recordingPaused());
    settings->onRecordingPausedChanged =
        [m = QPointer<PasteboardMonitor>(monitor.get())](bool paused) {
            if (m)
                m->setPaused(paused);
        };
    // 15–16. The feed's fetch limit follows maxItems; a new limit prunes at once.
    feed->setFetchLimit(settings->maxItems());
    settings->onLimitChanged = [f = QPointer<HistoryFeed>(feed.get()),
                                self = QPointer<AppDelegate>(this)](int n) {
        if (f)
            f->setFetchLimit(n);
        if (self && self->store && self->feed)
            self->pruneNow(n);
    };

    // 17. Paste-back through the desktop's input services.
    pasteService = std::make_unique<PasteService>(
        PasteService::Environment::live(*workspace, *syntheticKeys, *inputTrust, pasteboard.get()));
    pasteService->setTerminalPasteKeys(userTerminalPasteKeys(*settings));
    // 18. The onboarding controller: with the status menu below.
    // 19. The panel controller, built once; it pastes picks into the application in front.
    panel = std::make_unique<HistoryPanelController>(*feed, monitor.get(), *pasteService, *settings,
                                                     *workspace, *panelWindows);
    // 20. The OCR indexer with Tesseract, loaded only while it drains; each indexed image
    // refreshes the feed so that its title and text show.
    ocrIndexer =
        std::make_unique<OCRIndexer>(*store, [] { return std::make_shared<TesseractEngine>(); });
    ocrIndexer->onIndexed = [f = QPointer<HistoryFeed>(feed.get())] {
        if (f)
            f->refreshAfterChange();
    };
    // 21. The services stored into their fields.
    // 22. The status menu, with the onboarding (18), the shortcut recorder (24), the report
    // window and the update check.
    windows = std::make_unique<ShellWindows>(
        *this, ShellWindows::Services{*feed, *settings, *workspace, *pasteService, *inputTrust});
    // The panel's menu button opens the tray's menu, built from the same definition.
    panel->browser().mainMenu = [w = QPointer<ShellWindows>(windows.get())]() -> QMenu* {
        return w ? &w->statusItem().panelMenu() : nullptr;
    };
    // 23. The global shortcut.
    registerShortcut();
    // 24. The shortcut recorder: with the status menu above.
    // 25.
    monitor->start();
    // 26. Only the totals: the list is loaded by the first view that shows it.
    feed->refreshAfterChange();
    // 27.
    ocrIndexer->kick();
    // 28. Full-text rows cut short by earlier versions are repaired on the store's own
    // threads; the result and any error are of no interest here.
    store->reindexTruncatedText();
    // File items stored before files were named get their names from their stored lists; the
    // list shows them once that is done.
    futureCallbacks::onMain(
        store->nameFileItems(), this,
        [this](int64_t named) {
            if (named > 0 && feed)
                feed->refreshAfterChange();
        },
        [](const QString& error) {
            qCCritical(log::app, "naming file items failed: %s", qUtf8Printable(error));
        });
    // 29. Accessibility prompt and onboarding when input is not trusted.
    windows->showOnboardingWhenUntrusted();

    // The session-bus interface, once everything it calls exists.
    startBusService();

    qCInfo(log::app, "launch finished");
}

void AppDelegate::applicationWillTerminate() {
    // The stores are left as they are and an ingest in flight is not awaited.
    if (ocrIndexer)
        ocrIndexer->stop();
    if (monitor)
        monitor->stop();
    if (hotKeyID && hotKeys)
        hotKeys->unregisterShortcut(*hotKeyID);
    hotKeyID.reset();
}

void AppDelegate::createDesktopServices(const std::shared_ptr<X11Connection>& x11) {
    if (x11) {
        workspace = std::make_unique<X11Workspace>(x11);
        syntheticKeys = std::make_unique<X11SyntheticKeys>(x11);
        inputTrust = std::make_unique<X11InputTrust>(x11);
        if (shortcutBinding::inWaylandSession())
            waylandKeys::preferPortalOnXWayland(syntheticKeys, inputTrust);
        hotKeys = waylandHotKeys::forSession(x11);
        panelWindows = std::make_unique<X11PanelWindows>(x11);
        return;
    }
    // Without an X display nothing can be grabbed or pressed.
    workspace = std::make_unique<HeadlessWorkspace>();
    syntheticKeys = std::make_unique<HeadlessSyntheticKeys>();
    inputTrust = std::make_unique<HeadlessInputTrust>();
    hotKeys = std::make_unique<HotKeyCenter>(std::make_unique<HeadlessHotKeys>());
    // "wayland", or a variant such as "wayland-egl" a user may name.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        panelWindows = std::make_unique<WaylandPanelWindows>();
    else
        panelWindows = std::make_unique<HeadlessPanelWindows>();
}

void AppDelegate::createWaylandServices() {
    // The compositor knows the active application of every client, not only X11 ones, and
    // takes the paste keys; the shortcut is the desktop portal's.
    workspace = std::make_unique<WaylandWorkspace>(wayland);
    inputIdle = std::make_unique<WaylandInputIdle>(
        wayland, std::chrono::seconds(int(PasteboardMonitor::kIdleThresholdSeconds)));
    pasteboard = std::make_unique<WaylandPasteboard>(wayland);
    waylandKeys::create(wayland, workspace, syntheticKeys, inputTrust);
    hotKeys = waylandHotKeys::create();
    wayland->start();
}

void AppDelegate::createCaptureServices(const std::shared_ptr<X11Connection>& x11) {
    if (wayland) {
        createWaylandServices();
        return;
    }
    if (x11) {
        inputIdle = std::make_unique<X11InputIdle>(x11);
        try {
            pasteboard = std::make_unique<X11Pasteboard>(x11);
            return;
        } catch (const Error& error) {
            qCCritical(log::capture, "clipboard unavailable: %s", error.what());
        }
    } else {
        inputIdle = std::make_unique<HeadlessInputIdle>();
    }
    pasteboard = std::make_unique<MemoryPasteboard>();
}

void AppDelegate::handle(const PasteboardSnapshot& snapshot) {
    if (!store || !feed)
        return;
    bool carriesImage = false;
    for (const auto& asset : snapshot.assets)
        carriesImage = carriesImage || itemKind::infer(asset.type) == ItemKind::image;
    futureCallbacks::onMain(
        store->ingest(snapshot), this,
        [this, carriesImage](IngestResult result) {
            // A closed panel costs the totals only; it reloads the list as it opens.
            feed->refreshAfterChange().then(this, [this, carriesImage, result] {
                if (result.kind == IngestResult::Kind::inserted && carriesImage) {
                    if (ocrIndexer)
                        ocrIndexer->kick();
                }
                countIngest();
            });
            historyTrouble.ingestSucceeded();
        },
        [this](const QString& error) {
            qCCritical(log::app, "ingest failed: %s", qUtf8Printable(error));
            historyTrouble.ingestFailed(error);
        });
}

void AppDelegate::countIngest() {
    if (++ingestsSincePrune < pruneInterval)
        return;
    ingestsSincePrune = 0;
    const int limit = settings ? settings->maxItems() : 500;
    futureCallbacks::onMain(
        store->prune({limit, kMaxBytes}), this, [](const PruneResult&) {},
        [](const QString& error) {
            qCCritical(log::app, "ingest failed: %s", qUtf8Printable(error));
        });
}

void AppDelegate::pruneNow(int maxItems) {
    futureCallbacks::onMain(
        store->prune({maxItems, kMaxBytes}), this,
        [this](const PruneResult&) { feed->refreshAfterChange(); },
        [](const QString& error) {
            qCCritical(log::app, "prune failed: %s", qUtf8Printable(error));
        });
}

void AppDelegate::clearHistory(std::function<void(const QString& error)> done) {
    if (!store || !feed)
        return;
    futureCallbacks::onMain(
        store->deleteAll(false), this,
        [this, done] {
            feed->refreshAfterChange().then(this, [done] {
                if (done)
                    done({});
            });
        },
        [done](const QString& error) {
            qCCritical(log::app, "clear history failed: %s", qUtf8Printable(error));
            if (done)
                done(error);
        });
}

std::function<void()> AppDelegate::panelToggle() {
    return [self = QPointer<AppDelegate>(this)] {
        if (self)
            self->togglePanel(self->hotKeys ? self->hotKeys->takeActivationToken() : QString());
    };
}

void AppDelegate::registerShortcut() {
    hotKeys->onRefused = [self = QPointer<AppDelegate>(this)](uint32_t id) {
        if (self)
            self->hotKeyRefused(id);
    };
    hotKeyID = hotKeys->registerShortcut(settings->shortcut(), panelToggle());
    if (!hotKeyID)
        hotKeyUnavailable();
}

void AppDelegate::hotKeyRefused(uint32_t id) {
    if (hotKeyID != id)
        return;
    hotKeyID.reset();
    hotKeyUnavailable();
}

void AppDelegate::hotKeyUnavailable() {
    qCCritical(log::app, "hotkey %s unavailable; menu bar item still works",
               qUtf8Printable(settings->shortcut().displayString()));
    if (windows)
        windows->shortcutStatusChanged();
}

shortcutBinding::Status AppDelegate::shortcutStatus() const {
    if (hotKeys && !hotKeys->isOffered())
        return shortcutBinding::Status::notOffered;
    return hotKeyID ? shortcutBinding::Status::inForce : shortcutBinding::Status::refused;
}

void AppDelegate::togglePanel(const QString& activationToken) {
    if (!panel)
        return;
    qCInfo(log::app, "panel toggled");
    if (panel->isVisible())
        panel->hide();
    else
        panel->show(activationToken);
}

void AppDelegate::showPanel(const QString& activationToken) {
    if (panel && !panel->isVisible())
        panel->show(activationToken);
}

void AppDelegate::hidePanel() {
    if (panel)
        panel->hide();
}

bool AppDelegate::apply(const Shortcut& shortcut) {
    if (!hotKeys || !settings)
        return false;
    if (hotKeyID)
        hotKeys->unregisterShortcut(*hotKeyID);
    hotKeyID = hotKeys->registerShortcut(shortcut, panelToggle());
    if (hotKeyID) {
        settings->setShortcut(shortcut);
        return true;
    }
    // Refused: the stored shortcut comes back, and stays stored.
    hotKeyID = hotKeys->registerShortcut(settings->shortcut(), panelToggle());
    return false;
}

void AppDelegate::startReports() {
    Reports& reports = Reports::shared();
    // Asked only when a report is written, by which time the settings exist.
    reports.settingsSummary = [shell = QPointer<AppDelegate>(this)] {
        Reports::Summary summary;
        if (!shell || !shell->settings)
            return summary;
        const Settings& settings = *shell->settings;
        const auto flag = [](bool on) {
            return on ? QStringLiteral("true") : QStringLiteral("false");
        };
        summary[QStringLiteral("plainText")] = flag(settings.pastesPlainText());
        summary[QStringLiteral("maxItems")] = QString::number(settings.maxItems());
        summary[QStringLiteral("ignoredApps")] =
            QString::number(settings.ignoredBundleIDs().size());
        summary[QStringLiteral("launchAtLogin")] = flag(LaunchAtLogin().isEnabled());
        return summary;
    };
    // A crash of an earlier run opens the report window with that crash attached.
    reports.onCrashFound = [](const QDateTime&) { Reports::shared().showWindow(); };
    reports.start();
}

void AppDelegate::presentStartupFailure(const Error& error) {
    startupFailureAlert::run(error.description());
    // The application could not do its work: end with a failure status.
    QCoreApplication::exit(1);
}

} // namespace varnet
