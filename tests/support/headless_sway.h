#pragma once

#include "support/headless_compositor.h"

#include <QTemporaryDir>

namespace varnet::test {

// A headless sway (wlroots' headless back end, software rendering, no input devices) for
// Wayland tests. sway refuses to run as root, so it runs as the unprivileged "nobody" in a
// runtime folder of its own; it dies with this process.
class HeadlessSway : public HeadlessCompositor {
public:
    HeadlessSway();
    bool start(QString* error) override;

    // More lines for the compositor's configuration (a keyboard layout, say); before start().
    QByteArray extraConfig;

private:
    QTemporaryDir m_runtime;
};

} // namespace varnet::test
