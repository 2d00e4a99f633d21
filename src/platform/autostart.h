#pragma once

namespace varnet {

// Starting the application at login.
class Autostart {
public:
    virtual ~Autostart() = default;
    virtual bool isEnabled() const = 0;
    // Throws Error when the change cannot be written.
    virtual void setEnabled(bool enabled) = 0;
};

} // namespace varnet
