#pragma once

#include <functional>

namespace varnet {

// Whether this process may post synthetic input.
class InputTrust {
public:
    virtual ~InputTrust() = default;
    virtual bool isTrusted() const = 0;
    // Asks the desktop to let the user grant it; returns the answer afterwards.
    virtual bool prompt() = 0;
    // The desktop has been asked (or a grant of an earlier launch is being restored) and has
    // not answered yet; onChanged follows the answer.
    virtual bool isAnswerPending() const { return false; }

    // Where the desktop answers later (a portal's dialog, a session it ends), called on the
    // main thread once isTrusted() or isAnswerPending() may have changed; nothing calls it
    // where the answer is always at hand.
    std::function<void()> onChanged;
};

} // namespace varnet
