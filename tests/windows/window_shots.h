#pragma once

#include <QString>

class QWidget;

namespace varnet::test {

// With VARNET_SHOTS naming a folder, saves a picture of the window there as <name>.png, so the
// windows can be looked at as the user sees them; otherwise does nothing.
void saveShot(QWidget& window, const QString& name);

} // namespace varnet::test
