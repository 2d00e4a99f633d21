#include "hotkey/hot_key_center.h"

#include "core/logging.h"

#include <QPointer>
#include <QTimer>

namespace varnet {

HotKeyCenter::HotKeyCenter(std::unique_ptr<SystemHotKeys> keys, QObject* parent)
    : QObject(parent), m_keys(std::move(keys)) {}

HotKeyCenter::~HotKeyCenter() {
    for (const auto& [id, handler] : m_handlers)
        m_keys->release(id);
}

void HotKeyCenter::installEventHandler() {
    if (m_eventHandlerInstalled)
        return;
    m_eventHandlerInstalled = true;
    QPointer<HotKeyCenter> self(this);
    m_keys->onPressed = [self](uint32_t id) {
        if (self)
            self->pressed(id);
    };
    m_keys->onRefused = [self](uint32_t id, int status) {
        if (self)
            self->refused(id, status);
    };
}

std::optional<HotKeyCenter::ID> HotKeyCenter::registerShortcut(const Shortcut& shortcut,
                                                               std::function<void()> handler) {
    installEventHandler();
    const ID id = m_nextID++;
    // The handler is in place before the grab: a desktop may answer at once.
    m_handlers[id] = std::move(handler);
    const int status = shortcut.hasCommandOptionOrControl()
                           ? m_keys->grab(id, shortcut.keyCode, shortcut.carbonModifiers)
                           : kRefusedWithoutModifier;
    if (status != 0) {
        m_handlers.erase(id);
        qCCritical(log::hotkey, "failed to register hotkey, status %d", status);
        return std::nullopt;
    }
    return id;
}

void HotKeyCenter::refused(ID id, int status) {
    if (!m_handlers.erase(id))
        return;
    qCCritical(log::hotkey, "failed to register hotkey, status %d", status);
    if (onRefused)
        onRefused(id);
}

void HotKeyCenter::unregisterShortcut(ID id) {
    if (m_handlers.erase(id))
        m_keys->release(id);
}

void HotKeyCenter::pressed(ID id) {
    // The handler runs after the desktop's event has been handled, and only if the
    // registration still exists then.
    QTimer::singleShot(0, this, [this, id] {
        const auto it = m_handlers.find(id);
        if (it == m_handlers.end() || !it->second)
            return;
        // A copy: the handler may unregister itself.
        const auto handler = it->second;
        handler();
    });
}

} // namespace varnet
