#pragma once

#include "support/headless_compositor.h"

#include <QTemporaryDir>

namespace varnet::test {

// GNOME's compositor on a virtual monitor, with its XWayland, on a private session bus. It
// runs as the calling user, root included.
class HeadlessMutter : public HeadlessCompositor {
public:
    HeadlessMutter();
    bool start(QString* error) override;
    // The X display XWayland serves and the authority file an X client needs for it.
    QString xDisplay() const { return m_xDisplay; }
    QString xAuthority() const;

private:
    QTemporaryDir m_runtime;
    QString m_xDisplay;
};

} // namespace varnet::test
