#pragma once

#include <QStringList>

namespace varnet::xdgDataDirs {

// The data folders in the order they are searched: XDG_DATA_HOME (default ~/.local/share), then
// XDG_DATA_DIRS (default /usr/local/share:/usr/share).
QStringList folders();

} // namespace varnet::xdgDataDirs
