#pragma once

#include "platform/panel_windows.h"

#include <QString>

namespace varnet {

// The panel's wishes on the toolkit's own Wayland connection. A Wayland client cannot keep
// itself out of the taskbar nor take the focus as a pager does; it may only hand the
// compositor an activation token, which proves that the user asked for the window.
class WaylandPanelWindows : public PanelWindows {
public:
    // Wayland compositors always composite.
    bool compositing() const override { return true; }
    void keepOutOfTaskbar(QWindow&) override {}
    // Asks once more with the last token: a compositor may pass over a request that came
    // before the window was mapped. Without a token there is nothing more to ask for.
    void activateAsPager(QWindow& window) override;
    // The compositor's keyboard focus, as the toolkit reports it.
    bool hasFocus(QWindow& window) override;
    // The toolkit's Wayland plugin reads the token from the environment when the window asks
    // for activation and removes it there; it is removed here too where the plugin took none.
    void requestActivate(QWindow& window, const QString& activationToken) override;

private:
    static void ask(QWindow& window, const QString& activationToken);

    QString m_lastToken;
};

} // namespace varnet
