#include "app/app_delegate.h"

#include "app/startup_failure_alert.h"
#include "core/app_identity.h"
#include "core/error.h"
#include "core/logging.h"
#include "storage/app_paths.h"
#include "storage/legacy_migration.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <memory>

namespace varnet {

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching() {
    // 1–3. Icon diagnostics around the application icon: with the source-app icons.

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
        appPaths::supportDirectory();
    } catch (const Error& error) {
        qCCritical(log::app, "failed to start: %s", error.what());
        presentStartupFailure(error);
        return;
    }

    // 9–11. The feed and the pasteboard monitor with its capture handler.
    // 12–16. Settings and their callbacks.
    // 17. The paste service.
    // 18. The onboarding controller.
    // 19. The panel controller.
    // 20. The OCR indexer.
    // 21. The services stored into their fields.
    // 22. The status menu.
    // 23. The global shortcut.
    // 24. The shortcut recorder.
    // 25–28. Monitor start, first feed load, OCR kick, full-text repair.
    // 29. Accessibility prompt and onboarding when input is not trusted.

    qCInfo(log::app, "launch finished");
}

void AppDelegate::applicationWillTerminate() {
    // Stops the OCR indexer and the monitor and releases the global shortcut as they land;
    // the stores are left as they are and an ingest in flight is not awaited.
}

void AppDelegate::startReports() {
    // The problem-report service with the settings summary and the crash callback.
}

void AppDelegate::presentStartupFailure(const Error& error) {
    startupFailureAlert::run(error.description());
    // The application could not do its work: end with a failure status.
    QCoreApplication::exit(1);
}

} // namespace varnet
