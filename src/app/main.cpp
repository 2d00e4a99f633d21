#include "app/app_delegate.h"
#include "app/termination_signals.h"
#include "core/app_identity.h"
#include "storage/vips_images.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv) {
    // libvips' first start is not safe from several threads at once; thumbnails, the panel's
    // decoder and text recognition all use it, so it starts here before any of their threads.
    varnet::vipsImages::start();
    QApplication application(argc, argv);
    QApplication::setApplicationName(varnet::kApplicationName);
    QApplication::setOrganizationDomain(QStringLiteral("varnet.org"));
    QApplication::setDesktopFileName(varnet::kBundleIdentifier);
    // A tray application: closing a window never ends it, only Quit or a signal does.
    QApplication::setQuitOnLastWindowClosed(false);

    varnet::AppDelegate delegate;
    varnet::TerminationSignals signals_([] { QCoreApplication::quit(); });
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &delegate,
                     &varnet::AppDelegate::applicationWillTerminate);
    QTimer::singleShot(0, &delegate, &varnet::AppDelegate::applicationDidFinishLaunching);
    return QApplication::exec();
}
