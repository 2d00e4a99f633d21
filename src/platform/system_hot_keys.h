#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace varnet {

// System-wide key grabs. Key codes are in the stored encoding (V = 9); modifiers are the
// stored mask (⌘ 256, ⇧ 512, ⌥ 2048, ⌃ 4096).
class SystemHotKeys {
public:
    virtual ~SystemHotKeys() = default;
    // 0 when the grab is in force, or asked for where the desktop answers later (then a refusal
    // comes through onRefused); otherwise a non-zero status, and nothing stays registered.
    virtual int grab(uint32_t id, uint32_t keyCode, uint32_t modifiers) = 0;
    virtual void release(uint32_t id) = 0;
    // False once the session is known to offer no global shortcuts to applications at all, so
    // that no shortcut can ever be grabbed here; a single refused key does not make it false.
    virtual bool isOffered() const { return true; }
    // The activation token the desktop sent with the latest press, handed out once; empty
    // where the desktop sends none.
    virtual QString takeActivationToken() { return {}; }
    // Called on the main thread with the id of a pressed grab.
    std::function<void(uint32_t id)> onPressed;
    // Called on the main thread when a grab that grab() accepted is refused afterwards, with a
    // non-zero status; the grab is gone by then.
    std::function<void(uint32_t id, int status)> onRefused;
};

} // namespace varnet
