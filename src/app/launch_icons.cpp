/*
 * Installs a shared desktop-entry directory for application icon lookups, then sets the window
 * icon from bundled symbols, with diagnostic dumps before and after when requested.
 */
#include "app/launch_icons.h"

#include "platform/linux/desktop_app_directory.h"
#include "ui/common/app_icon_provider.h"
#include "ui/common/icon_diagnostics.h"
#include "ui/common/symbol_icon.h"

#include <QGuiApplication>
#include <memory>

namespace varnet::launchIcons {

void assign() {
    const auto directory = std::make_shared<DesktopAppDirectory>();
    AppIconProvider::shared().setDirectory(directory);
    iconDiagnostics::dumpIfRequested(QStringLiteral("before-assignment"), *directory);
    QGuiApplication::setWindowIcon(QIcon(symbolIcon::path(QStringLiteral("org.varnet.Varnet"))));
    iconDiagnostics::dumpIfRequested(QStringLiteral("after-assignment"), *directory);
}

} // namespace varnet::launchIcons
