#pragma once

#include "support/headless_compositor.h"

#include <QTemporaryDir>

namespace varnet::test {

// Plasma's compositor on a virtual output (QPainter compositing, no lock screen, no global
// shortcuts) with a private session bus, as dbus-run-session would give it. It runs as the
// calling user, root included; the installed binary carries a file capability that a
// container may not grant, so it runs from a copy without it (the copy keeps the name, which
// KWin reads).
class HeadlessKwin : public HeadlessCompositor {
public:
    HeadlessKwin();
    bool start(QString* error) override;

private:
    QTemporaryDir m_runtime;
};

} // namespace varnet::test
