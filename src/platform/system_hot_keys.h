#pragma once

#include <cstdint>
#include <functional>

namespace varnet {

// System-wide key grabs. Key codes are in the stored encoding (V = 9); modifiers are the
// stored mask (⌘ 256, ⇧ 512, ⌥ 2048, ⌃ 4096).
class SystemHotKeys {
public:
    virtual ~SystemHotKeys() = default;
    // 0 on success, otherwise a non-zero status; nothing stays registered on failure.
    virtual int grab(uint32_t id, uint32_t keyCode, uint32_t modifiers) = 0;
    virtual void release(uint32_t id) = 0;
    // Called on the main thread with the id of a pressed grab.
    std::function<void(uint32_t id)> onPressed;
};

} // namespace varnet
