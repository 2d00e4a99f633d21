#pragma once

#include "support/headless_compositor.h"

#include <QProcess>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace varnet::test {

// A headless compositor per test (sway unless a fixture says otherwise), and the Wayland
// clients a test starts on it; everything ends in TearDown.
class WaylandFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Which compositor SetUp starts; a fixture parameterised over compositors answers its
    // parameter.
    virtual Compositor compositorKind() const { return Compositor::sway; }
    HeadlessCompositor& compositor() { return *m_compositor; }

    QProcessEnvironment clientEnvironment() const;
    // Starts a client on the compositor; it is ended in TearDown.
    QProcess* startClient(const QString& program, const QStringList& arguments,
                          const QString& inputFile = {});
    // wl-copy in the foreground, so that it serves until the test ends or the next copy.
    QProcess* wlCopy(const QStringList& arguments, const QString& inputFile = {});
    // The data-control peer with the given arguments, once it owns the clipboard.
    QProcess* copyWithPeer(const QStringList& arguments);
    static QString peerPath();
    // Polls a condition while the event loop runs; true when it held before the time-out.
    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);
    static bool waitForOutput(QProcess* process, const QByteArray& text, int timeoutMs = 10000);

private:
    std::unique_ptr<HeadlessCompositor> m_compositor;
    std::vector<std::unique_ptr<QProcess>> m_clients;
};

} // namespace varnet::test
