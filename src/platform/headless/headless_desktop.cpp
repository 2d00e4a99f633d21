#include "platform/headless/headless_desktop.h"

#include <QWindow>

namespace varnet {

int HeadlessHotKeys::grab(uint32_t id, uint32_t keyCode, uint32_t modifiers) {
    const auto combo = std::make_pair(keyCode, modifiers);
    if (takenByOthers.count(combo))
        return 1; // what the X server answers for a grab another client holds (BadAccess)
    m_grabs[id] = combo;
    return 0;
}

void HeadlessHotKeys::press(uint32_t keyCode, uint32_t modifiers) {
    for (const auto& [id, combo] : m_grabs)
        if (combo == std::make_pair(keyCode, modifiers) && onPressed)
            onPressed(id);
}

void HeadlessHotKeys::refuseLater(uint32_t id, int status) {
    if (m_grabs.erase(id) && onRefused)
        onRefused(id, status);
}

void HeadlessPanelWindows::activateAsPager(QWindow& window) {
    window.requestActivate();
}

bool HeadlessPanelWindows::hasFocus(QWindow& window) {
    return window.isActive();
}

} // namespace varnet
