#pragma once

#include <QIcon>

// The tray item's picture.
namespace varnet::trayIconImage {

// The symbolic application icon from the resources; a drawn clipboard when it is missing.
QIcon make();

} // namespace varnet::trayIconImage
