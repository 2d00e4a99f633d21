#include "platform/wayland/wayland_panel_windows.h"

#include <QWindow>
#include <utility>

namespace varnet {

bool WaylandPanelWindows::hasFocus(QWindow& window) {
    if (!window.isActive())
        return false;
    m_lastToken.clear();
    return true;
}

void WaylandPanelWindows::activateAsPager(QWindow& window) {
    if (m_lastToken.isEmpty())
        return;
    ask(window, std::exchange(m_lastToken, QString()));
}

void WaylandPanelWindows::requestActivate(QWindow& window, const QString& activationToken) {
    m_lastToken = activationToken;
    ask(window, activationToken);
}

void WaylandPanelWindows::ask(QWindow& window, const QString& activationToken) {
    if (!activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    window.requestActivate();
    // A token is good for one activation and must not reach a process started later.
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

} // namespace varnet
