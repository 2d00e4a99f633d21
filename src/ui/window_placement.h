#pragma once

class QWidget;

// How the application's own windows come up.
namespace varnet::windowPlacement {

// Centres the window on the screen under the pointer, shows it, brings it to the front and
// gives it the keyboard focus.
void present(QWidget& window);

} // namespace varnet::windowPlacement
