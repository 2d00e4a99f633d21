#pragma once

#include "support/headless_compositor.h"

#include <QTemporaryDir>

namespace varnet::test {

// GNOME's compositor on a virtual monitor, with its XWayland, on a private session bus. It
// runs as the calling user, root included. A headless mutter has no input devices, and
// without a keyboard no Wayland client gets the focus it needs to copy; a remote-desktop
// session held by this process gives the seat a virtual one.
class HeadlessMutter : public HeadlessCompositor {
public:
    HeadlessMutter();
    ~HeadlessMutter() override;
    bool start(QString* error) override;
    // The X display XWayland serves and the authority file an X client needs for it.
    QString xDisplay() const { return m_xDisplay; }
    QString xAuthority() const;

private:
    bool addKeyboard(const QString& bus, QString* error);

    QTemporaryDir m_runtime;
    QString m_xDisplay;
    QString m_busName; // our connection to the compositor's bus, holding the session
};

} // namespace varnet::test
