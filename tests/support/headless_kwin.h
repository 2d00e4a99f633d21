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

    // With KWin's XWayland (before start()); its X display, once started, for X11 clients.
    bool xwayland = false;
    QString xDisplay() const { return m_xDisplay; }
    // The authority file an X client needs for it (empty when it needs none).
    QString xAuthority() const { return m_xAuthority; }
    // The private session bus KWin runs on (its D-Bus interfaces, scripting among them).
    QString busAddress() const { return m_busAddress; }

private:
    QTemporaryDir m_runtime;
    QString m_xDisplay;
    QString m_xAuthority;
    QString m_busAddress;
};

} // namespace varnet::test
