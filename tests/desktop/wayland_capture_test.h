#pragma once

#include "desktop/capture_desktop_test.h"
#include "support/headless_compositor.h"
#include "support/session_clients.h"
#include "support/virtual_display.h"

#include <QDir>
#include <gtest/gtest.h>

namespace varnet::test {

// The real binary in a Wayland session (headless sway or KWin) with no X display at all: the
// user interface runs offscreen and the clipboard goes through our own Wayland connection.
class WaylandCaptureTest : public CaptureDesktopTest,
                           public ::testing::WithParamInterface<Compositor> {
protected:
    void SetUp() override {
        CaptureDesktopTest::SetUp();
        if (HasFatalFailure())
            return;
        compositor = HeadlessCompositor::make(GetParam());
        compositor->setEnvironment(compositorEnvironment());
        QString error;
        ASSERT_TRUE(compositor->start(&error)) << error.toStdString();
    }
    // What the compositor starts with: KWin finds the applications of the test's home and
    // Varnet's own entry (the build's, naming the built program) where a session would.
    virtual QProcessEnvironment compositorEnvironment() const {
        QProcessEnvironment env;
        env.insert("XDG_DATA_DIRS", dataHome() + ":" VARNET_BUILD_SHARE ":/usr/share");
        return env;
    }
    void TearDown() override {
        CaptureDesktopTest::TearDown();
        m_clients.killAll();
        if (compositor)
            compositor->kill();
    }
    void launchOnWayland(QProcessEnvironment extra = {}) {
        extra.insert("WAYLAND_DISPLAY", compositor->socket());
        extra.insert("DISPLAY", "");
        extra.insert("QT_QPA_PLATFORM", "offscreen");
        launch(extra);
    }
    QProcess* client(const QString& program, const QStringList& arguments,
                     const QString& inputFile = {}) {
        return m_clients.start(program, arguments, inputFile);
    }
    // wl-copy stays in the foreground and serves until the next copy.
    QProcess* wlCopy(const QByteArray& text) {
        return client("wl-copy", {"--foreground", "--", QString::fromUtf8(text)});
    }
    // What a Wayland client pastes, as the given type when one is named.
    QByteArray wlPaste(const QString& type = {}) {
        QStringList arguments = {"--no-newline"};
        if (!type.isEmpty())
            arguments << "--type" << type;
        QProcess* paste = client("wl-paste", arguments);
        paste->waitForFinished(10000);
        return paste->readAllStandardOutput();
    }
    QProcess* peer(const QStringList& arguments) {
        QProcess* p = client(QStringLiteral(DATA_CONTROL_PEER), arguments);
        EXPECT_TRUE(waitForOutput(p, "owned")) << p->readAllStandardError().toStdString();
        return p;
    }
    QStringList previews() {
        QStringList all;
        for (const HistoryItem& item : items())
            all << item.previewText.value_or(QString());
        return all;
    }

    std::unique_ptr<HeadlessCompositor> compositor;

private:
    // Wayland clients of the compositor, without an X display.
    QProcessEnvironment clientEnvironment() const {
        QProcessEnvironment env = environment();
        env.insert("WAYLAND_DISPLAY", compositor->socket());
        env.remove("DISPLAY");
        return env;
    }

    SessionClients m_clients{[this] { return clientEnvironment(); }};
};

inline const auto bothCompositors = ::testing::Values(Compositor::sway, Compositor::kwin);

} // namespace varnet::test
