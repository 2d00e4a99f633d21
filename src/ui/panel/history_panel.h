#pragma once

#include <QQuickView>
#include <QTimer>
#include <functional>

namespace varnet {

class PanelWindows;

// The floating history window: frameless, above other windows, out of the taskbar, pager and
// switcher. It takes the keyboard focus when shown and goes away as soon as it loses it.
class HistoryPanel : public QQuickView {
    Q_OBJECT
public:
    // translucent: a compositing manager draws the window's transparent margin and shadows.
    HistoryPanel(QQmlEngine& engine, PanelWindows& windows, bool translucent);

    bool translucent() const { return m_translucent; }
    // Shows the panel at frame and asks for the keyboard focus, with the activation token of
    // the command or shortcut that asked for it, where there was one.
    void present(const QRect& frame, const QString& activationToken = {});
    // Hides the panel (also when hidden) and then reports it through onOrderOut.
    void orderOut();
    // While set, losing the focus does not close the panel (its own context menu is open).
    void setKeepsOpen(bool keepsOpen) { m_keepsOpen = keepsOpen; }

    std::function<void()> onOrderOut;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Closes the panel once the focus has left it after it had it.
    void checkFocus();
    // Notes the focus arriving, once per showing.
    void gainedFocus();

    PanelWindows& m_windows;
    bool m_translucent;
    bool m_hadFocus = false;
    bool m_keepsOpen = false;
    // Between present() and the first frame drawn after it.
    bool m_awaitingFrame = false;
    // While shown, the focus is also asked of the display server: Qt's own account can miss
    // a change when the panel is hidden and shown again quickly.
    QTimer m_focusCheck;
};

} // namespace varnet
