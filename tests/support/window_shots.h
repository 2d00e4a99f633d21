#pragma once

#include <QString>

class QRect;

class QWidget;
class QQuickWindow;

// Pictures of the windows as the user sees them, for looking at them by eye.
namespace varnet::test {

// With VARNET_SHOTS naming a folder, saves a picture of the window there as <name>.png;
// otherwise does nothing.
void saveShot(QWidget& window, const QString& name);
void saveShot(QQuickWindow& window, const QString& name);
// The same for a part of the screen as the X server shows it, with every window over it (a
// Qt Quick window and the menu it opened, for example).
void saveScreenShot(const QRect& area, const QString& name);
// With VARNET_SHOTS_DARK set, gives the application a dark palette, as a dark desktop theme
// would; otherwise does nothing. Call once the application object exists.
void applyShotPalette();

} // namespace varnet::test
