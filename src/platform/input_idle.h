#pragma once

namespace varnet {

// How long the user has not touched keyboard or pointer.
class InputIdle {
public:
    virtual ~InputIdle() = default;
    virtual double secondsSinceLastInput() const = 0;
};

} // namespace varnet
