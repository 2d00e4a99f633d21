#pragma once

#include "platform/input_idle.h"

#include <memory>

namespace varnet {

class X11Connection;

// Idle time from the MIT-SCREEN-SAVER extension; 0 when the server does not offer it, so the
// monitor then keeps its fast cadence.
class X11InputIdle : public InputIdle {
public:
    explicit X11InputIdle(std::shared_ptr<X11Connection> connection);
    double secondsSinceLastInput() const override;

private:
    std::shared_ptr<X11Connection> m_connection;
    bool m_available = false;
};

} // namespace varnet
