#pragma once

#include "platform/input_trust.h"

#include <memory>

namespace varnet {

class X11Connection;

// Synthetic input is possible when the X server answers for the XTest extension; there is no
// desktop dialog to grant it, so prompting only asks again.
class X11InputTrust : public InputTrust {
public:
    explicit X11InputTrust(std::shared_ptr<X11Connection> connection);
    bool isTrusted() const override;
    bool prompt() override { return isTrusted(); }

private:
    std::shared_ptr<X11Connection> m_connection;
};

} // namespace varnet
