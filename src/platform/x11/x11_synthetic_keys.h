#pragma once

#include "platform/synthetic_keys.h"

#include <memory>

namespace varnet {

class X11Connection;

// Paste chords through the XTest extension, as if typed on the keyboard.
class X11SyntheticKeys : public SyntheticKeys {
public:
    explicit X11SyntheticKeys(std::shared_ptr<X11Connection> connection);
    // False when XTest is missing or the keyboard has no V key; nothing is posted then.
    bool post(PasteChord chord) override;

private:
    std::shared_ptr<X11Connection> m_connection;
};

} // namespace varnet
