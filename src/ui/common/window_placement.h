#pragma once

class QWidget;

// How the application's own windows come up.
namespace varnet::windowPlacement {

// Centres the window on the screen under the pointer, shows it, brings it to the front and
// gives it the keyboard focus.
void present(QWidget& window);
// Gives a window of fixed width the height its wrapped texts need, and at least
// minimumHeight: a top-level window does not ask its layout for that by itself.
void fitHeight(QWidget& window, int minimumHeight);

} // namespace varnet::windowPlacement
