#include "app/app_delegate.h"
#include "app/application_entry.h"
#include "app/second_start.h"
#include "app/session/wayland_session.h"
#include "app/startup_failure_alert.h"
#include "app/termination_signals.h"
#include "core/error.h"
#include "core/logging.h"
#include "storage/app_paths.h"
#include "storage/instance_lock.h"
#include "storage/legacy_migration.h"
#include "storage/vips_images.h"
#include "ui/common/desktop_key_names.h"

#include <QApplication>
#include <QTimer>
#include <memory>
#include <optional>

// A plain start of the application, loaded by the varnet program.
extern "C" __attribute__((visibility("default"))) int varnetApplicationMain(int argc, char** argv) {
    using varnet::applicationEntry::nameApplication;
    // One application per history. The former edition's folder moves into place first (an
    // atomic rename), so that taking the lock inside the folder does not stand in its way.
    varnet::legacyMigration::moveSupportDirectory();
    std::unique_ptr<varnet::InstanceLock> lock;
    bool held = false;
    // Never running without the lock: a second start would ingest beside this one.
    std::optional<QString> lockFailure;
    try {
        lock = varnet::InstanceLock::tryAcquire(varnet::appPaths::supportDirectory());
        held = !lock;
    } catch (const varnet::Error& error) {
        lockFailure = error.description();
    }
    if (held) {
        QCoreApplication application(argc, argv);
        nameApplication();
        return varnet::secondStart::handOver(argv);
    }

    // libvips' first start is not safe from several threads at once; thumbnails, the panel's
    // decoder and text recognition all use it, so it starts here before any of their threads.
    varnet::vipsImages::start();
    // Before the toolkit starts: which of Wayland and XWayland the windows run on.
    const varnet::waylandSession::PlatformDecision platform =
        varnet::waylandSession::choosePlatform();
    QApplication application(argc, argv);
    if (platform.setHere)
        qunsetenv("QT_QPA_PLATFORM");
    nameApplication();
    // The platform Qt started, which may be the fallback when the chosen one did not answer.
    qCInfo(varnet::log::app, "%s (Qt platform %s)", qUtf8Printable(platform.reason),
           qUtf8Printable(QGuiApplication::platformName()));
    QApplication::setDesktopFileName(varnet::kBundleIdentifier);
    // A tray application: closing a window never ends it, only Quit or a signal does.
    QApplication::setQuitOnLastWindowClosed(false);
    // Key combinations are shown as the desktop names them.
    varnet::DesktopKeyNames::install();
    if (lockFailure) {
        qCCritical(varnet::log::app, "failed to start: %s", qUtf8Printable(*lockFailure));
        varnet::startupFailureAlert::run(*lockFailure);
        return 1;
    }

    varnet::AppDelegate delegate;
    varnet::TerminationSignals signals_([] { QCoreApplication::quit(); });
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &delegate,
                     &varnet::AppDelegate::applicationWillTerminate);
    QTimer::singleShot(0, &delegate, &varnet::AppDelegate::applicationDidFinishLaunching);
    return QApplication::exec();
}
