#include "ui/common/window_placement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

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

void fitHeight(QWidget& window, int minimumHeight) {
    QLayout* layout = window.layout();
    if (!layout)
        return;
    layout->activate();
    const int needed = layout->hasHeightForWidth() ? layout->heightForWidth(window.width())
                                                   : layout->sizeHint().height();
    window.setMinimumHeight(std::max(minimumHeight, needed));
    window.resize(window.width(), window.minimumHeight());
}

} // namespace varnet::windowPlacement
