#pragma once

#include <optional>

namespace varnet {

// Where an item stands in text recognition; stored as its integer value.
enum class OCRState : int {
    pending = 0, // an image item waiting for recognition
    done = 1,    // recognition ran and its result is stored
    none = 2,    // nothing applies: not an image, or recognition failed
};

inline std::optional<OCRState> ocrStateFromRawValue(long long raw) {
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return static_cast<OCRState>(raw);
}

} // namespace varnet
