#pragma once

#include "support/headless_compositor.h"

#include <QProcess>
#include <QTemporaryDir>
#include <memory>

namespace varnet::test {

// Plasma's compositor on a virtual output (QPainter compositing, no lock screen, no global
// shortcuts) with a private session bus, as dbus-run-session would give it. It runs as the
// calling user, root included; the installed binary carries a file capability that a
// container may not grant, so it runs from a copy without it (the copy keeps the name, which
// KWin reads).
class HeadlessKwin : public HeadlessCompositor {
public:
    HeadlessKwin();
    ~HeadlessKwin() override;

    bool start(QString* error) override;
    void kill() override;
    bool running() const override {
        return m_process && m_process->state() != QProcess::NotRunning;
    }
    // Everything KWin wrote so far.
    QByteArray output();

private:
    bool startBus(QString* address, QString* error);

    QTemporaryDir m_runtime;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_output;
};

} // namespace varnet::test
