#pragma once

#include <QIcon>
#include <QString>
#include <utility>
#include <vector>

namespace varnet {
class AppDirectory;
}

// A start-up aid: with VARNET_ICON_DUMP naming a folder, the application's own icons as the
// desktop sees them are written there as 128 × 128 PNG files.
namespace varnet::iconDiagnostics {

// The images looked at, in order, each by its file name part, those that exist:
// "applicationIconImage" (the window icon in force), "applicationIconName" (the icon theme's
// org.varnet.Varnet), "iconForFile" (the icon of our installed .desktop entry) and "generic"
// (the theme's application-x-executable).
std::vector<std::pair<QString, QIcon>> images(const AppDirectory& directory);
// Writes "<tag>-<name>.png" for each of the images into the folder VARNET_ICON_DUMP names;
// nothing without the variable. An image that cannot be drawn or written is skipped.
void dumpIfRequested(const QString& tag, const AppDirectory& directory);

} // namespace varnet::iconDiagnostics
