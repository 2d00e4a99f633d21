#include "ui/history_panel.h"

#include "platform/panel_windows.h"
#include "ui/panel_geometry.h"

#include <QPointer>
#include <QTimer>

namespace varnet {

namespace {

// How long the window manager has to grant the panel's own focus request before it is asked
// again as a pager would.
constexpr int kFocusGraceMs = 120;

} // namespace

HistoryPanel::HistoryPanel(QQmlEngine& engine, PanelWindows& windows, bool translucent)
    : QQuickView(&engine, nullptr), m_windows(windows), m_translucent(translucent) {
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setTitle(QStringLiteral("Clipboard History"));
    setResizeMode(QQuickView::SizeRootObjectToView);
    const QSize size = translucent ? panelGeometry::kTranslucentSize : panelGeometry::kBrowserSize;
    resize(size);
    if (translucent) {
        QSurfaceFormat surface = format();
        surface.setAlphaBufferSize(8);
        setFormat(surface);
        setColor(Qt::transparent);
    }
    connect(this, &QWindow::activeChanged, this, &HistoryPanel::activeStateChanged);
}

void HistoryPanel::present(const QRect& frame) {
    setGeometry(frame);
    show();
    raise();
    requestActivate();
    m_windows.keepOutOfTaskbar(*this);
    QTimer::singleShot(kFocusGraceMs, this, [self = QPointer<HistoryPanel>(this)] {
        if (self && self->isVisible() && !self->isActive())
            self->m_windows.activateAsPager(*self);
    });
}

void HistoryPanel::orderOut() {
    hide();
    m_wasActive = false;
    if (onOrderOut)
        onOrderOut();
}

void HistoryPanel::activeStateChanged() {
    const bool active = isActive();
    const bool lost = m_wasActive && !active;
    m_wasActive = active;
    if (lost && isVisible() && !m_keepsOpen)
        orderOut();
}

} // namespace varnet
