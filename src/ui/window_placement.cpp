#include "ui/window_placement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace varnet::windowPlacement {

void present(QWidget& window) {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        // A window given a size of its own keeps it; others take the size their content asks.
        if (!window.testAttribute(Qt::WA_Resized))
            window.adjustSize();
        window.move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                        screen->availableGeometry())
                        .topLeft());
    }
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace varnet::windowPlacement
