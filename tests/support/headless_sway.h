#pragma once

#include "support/headless_compositor.h"

#include <QProcess>
#include <QTemporaryDir>
#include <memory>

namespace varnet::test {

// A headless sway (wlroots' headless back end, software rendering, no input devices) for
// Wayland tests. sway refuses to run as root, so it runs as the unprivileged "nobody" in a
// runtime folder of its own; it dies with this process.
class HeadlessSway : public HeadlessCompositor {
public:
    HeadlessSway();
    ~HeadlessSway() override;

    bool start(QString* error) override;
    void kill() override;
    bool running() const override {
        return m_process && m_process->state() != QProcess::NotRunning;
    }

private:
    QTemporaryDir m_runtime;
    std::unique_ptr<QProcess> m_process;
};

} // namespace varnet::test
