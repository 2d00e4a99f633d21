#pragma once

#include "platform/system_hot_keys.h"
#include "platform/x11/x11_keyboard.h"

#include <QAbstractNativeEventFilter>
#include <map>
#include <memory>
#include <vector>

namespace varnet {

class X11Connection;

// Global shortcuts as passive key grabs on the root window. Each shortcut is grabbed four
// times, also with Caps Lock and Num Lock, so it works whatever their state.
class X11HotKeys : public SystemHotKeys, private QAbstractNativeEventFilter {
public:
    explicit X11HotKeys(std::shared_ptr<X11Connection> connection);
    ~X11HotKeys() override;

    // 0, or the X error code of the refused grab (BadAccess: another client holds it).
    int grab(uint32_t id, uint32_t keyCode, uint32_t modifiers) override;
    void release(uint32_t id) override;

private:
    struct Grab {
        uint8_t keycode = 0;
        unsigned modifiers = 0;
        // Auto-repeat while the key is held is not a new press: it comes either as further
        // presses, or as release-press pairs that share the server time.
        bool down = false;
        uint32_t releasedAt = 0;
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    std::vector<unsigned> lockVariants(unsigned modifiers) const;
    void ungrab(const Grab& grab, size_t variants);
    bool sharedWithAnother(uint32_t id, const Grab& grab) const;

    std::shared_ptr<X11Connection> m_connection;
    X11Keyboard m_keyboard;
    std::map<uint32_t, Grab> m_grabs;
    bool m_filterInstalled = false;
};

} // namespace varnet
