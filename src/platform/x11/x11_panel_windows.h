#pragma once

#include "platform/panel_windows.h"

#include <QByteArray>
#include <cstdint>
#include <memory>

namespace varnet {

class X11Connection;

// The panel's wishes as EWMH client messages to the window manager.
class X11PanelWindows : public PanelWindows {
public:
    explicit X11PanelWindows(std::shared_ptr<X11Connection> connection);

    // A compositing manager owns the _NET_WM_CM_S<n> selection of the default screen.
    bool compositing() const override;
    void keepOutOfTaskbar(QWindow& window) override;
    void activateAsPager(QWindow& window) override;
    // The X input focus is on the window or one of its children.
    bool hasFocus(QWindow& window) override;

private:
    void sendToRoot(uint32_t window, const QByteArray& type, const uint32_t (&data)[5]);

    std::shared_ptr<X11Connection> m_connection;
};

} // namespace varnet
