#pragma once

namespace varnet {

// Whether this process may post synthetic input.
class InputTrust {
public:
    virtual ~InputTrust() = default;
    virtual bool isTrusted() const = 0;
    // Asks the desktop to let the user grant it; returns the answer afterwards.
    virtual bool prompt() = 0;
};

} // namespace varnet
