#include "ui/panel/history_panel.h"

#include "core/logging.h"
#include "platform/panel_windows.h"
#include "ui/common/shortcut_binding.h"
#include "ui/panel/panel_geometry.h"

#include <QPointer>
#include <QQuickItem>
#include <QTimer>

namespace varnet {

namespace {

// How long the window manager has to grant the panel's own focus request before it is asked
// again as a pager would.
constexpr int kFocusGraceMs = 120;
constexpr int kFocusCheckMs = 100;

} // namespace

HistoryPanel::HistoryPanel(QQmlEngine& engine, PanelWindows& windows, bool translucent)
    : QQuickView(&engine, nullptr), m_windows(windows), m_translucent(translucent) {
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setTitle(shortcutBinding::panelTitle());
    setResizeMode(QQuickView::SizeRootObjectToView);
    const QSize size = translucent ? panelGeometry::kTranslucentSize : panelGeometry::kBrowserSize;
    resize(size);
    if (translucent) {
        QSurfaceFormat surface = format();
        surface.setAlphaBufferSize(8);
        setFormat(surface);
        setColor(Qt::transparent);
    }
    m_focusCheck.setInterval(kFocusCheckMs);
    connect(&m_focusCheck, &QTimer::timeout, this, &HistoryPanel::checkFocus);
    connect(this, &QWindow::activeChanged, this, [this] {
        // Qt reports a gained focus as it happens, sooner than the next check would see it.
        if (isActive() && isVisible())
            gainedFocus();
        checkFocus();
    });
    // What the user waits for after asking for the panel: its first frame on screen.
    connect(this, &QQuickWindow::frameSwapped, this, [this] {
        if (!m_awaitingFrame)
            return;
        m_awaitingFrame = false;
        qCDebug(log::panel, "first frame after show");
    });
}

void HistoryPanel::present(const QRect& frame, const QString& activationToken) {
    setGeometry(frame);
    m_hadFocus = false;
    m_awaitingFrame = true;
    show();
    raise();
    m_windows.requestActivate(*this, activationToken);
    m_windows.keepOutOfTaskbar(*this);
    QTimer::singleShot(kFocusGraceMs, this, [self = QPointer<HistoryPanel>(this)] {
        if (self && self->isVisible() && !self->m_windows.hasFocus(*self))
            self->m_windows.activateAsPager(*self);
    });
    m_focusCheck.start();
}

void HistoryPanel::resizeEvent(QResizeEvent* event) {
    // The root item follows the window, and the browser the root: a compositor that sizes the
    // window (a tiling one, or a rule that floats it) gets a browser that fills it.
    QQuickView::resizeEvent(event);
    if (QQuickItem* root = rootObject())
        if (const auto* content = root->findChild<QQuickItem*>(QStringLiteral("browserView")))
            qCDebug(log::panel, "panel content %dx%d in a %dx%d window", int(content->width()),
                    int(content->height()), width(), height());
}

void HistoryPanel::orderOut() {
    m_focusCheck.stop();
    if (isVisible())
        qCDebug(log::panel, "panel closed");
    hide();
    if (onOrderOut)
        onOrderOut();
}

void HistoryPanel::gainedFocus() {
    if (m_hadFocus)
        return;
    m_hadFocus = true;
    qCDebug(log::panel, "panel has the keyboard focus");
}

void HistoryPanel::checkFocus() {
    if (!isVisible())
        return;
    if (m_windows.hasFocus(*this)) {
        gainedFocus();
        return;
    }
    if (m_hadFocus && !m_keepsOpen)
        orderOut();
}

} // namespace varnet
