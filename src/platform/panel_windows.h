#pragma once

#include <QString>
#include <QWindow>

namespace varnet {

// What the floating panel asks of the window manager beyond Qt's own window flags.
class PanelWindows {
public:
    virtual ~PanelWindows() = default;
    // Whether a compositing manager runs, so translucent windows and their shadows show.
    virtual bool compositing() const = 0;
    // Keeps a mapped window out of the taskbar, the pager and the window switcher.
    virtual void keepOutOfTaskbar(QWindow& window) = 0;
    // Asks for the keyboard focus the way a pager does, for window managers that refuse an
    // application's own request.
    virtual void activateAsPager(QWindow& window) = 0;
    // Whether the window holds the keyboard focus now, as the display server sees it.
    virtual bool hasFocus(QWindow& window) = 0;
    // The window's own request for the keyboard focus, with the activation token of the
    // command or shortcut that opened it where there was one (empty otherwise).
    virtual void requestActivate(QWindow& window, const QString& activationToken) {
        Q_UNUSED(activationToken);
        window.requestActivate();
    }
};

} // namespace varnet
