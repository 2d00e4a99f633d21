#pragma once

#include "core/shortcut.h"
#include "platform/system_hot_keys.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace varnet {

// System-wide shortcuts: registers them with the desktop's key grabs, keeps one handler per
// registration and runs it on the main thread, after the desktop's call has returned.
class HotKeyCenter : public QObject {
    Q_OBJECT
public:
    using ID = uint32_t;
    // Status of a shortcut refused before it reaches the desktop: without ⌘, ⌥ or ⌃ it would
    // take the key away from typing everywhere.
    static constexpr int kRefusedWithoutModifier = 2;

    explicit HotKeyCenter(std::unique_ptr<SystemHotKeys> keys, QObject* parent = nullptr);
    ~HotKeyCenter() override;

    // The new registration's id; nothing when the shortcut was refused. Ids count 1, 2, 3, …
    // over every attempt, refused ones included.
    std::optional<ID> registerShortcut(const Shortcut& shortcut, std::function<void()> handler);
    // Releases the registration and drops its handler; an unknown id changes nothing.
    void unregisterShortcut(ID id);

    bool isRegistered(ID id) const { return m_handlers.count(id) > 0; }
    // False when the session offers no global shortcuts at all: recording one cannot work, and
    // the user binds the panel in the desktop's own settings instead.
    bool isOffered() const { return m_keys->isOffered(); }
    // The activation token that came with the latest press, once; a handler passes it to the
    // window it opens so that the desktop gives that window the focus.
    QString takeActivationToken() { return m_keys->takeActivationToken(); }

    // A registration the desktop accepted at first and turned down when its answer came (the
    // desktop portal, or its silence); the registration and its handler are gone by then.
    std::function<void(ID id)> onRefused;

private:
    void installEventHandler();
    void pressed(ID id);
    void refused(ID id, int status);

    std::unique_ptr<SystemHotKeys> m_keys;
    std::map<ID, std::function<void()>> m_handlers;
    bool m_eventHandlerInstalled = false;
    ID m_nextID = 1;
};

} // namespace varnet
