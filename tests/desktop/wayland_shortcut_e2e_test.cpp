#include "desktop/desktop_test.h"
#include "support/headless_compositor.h"
#include "support/portal_fixture.h"

#include <QSettings>

namespace varnet {
namespace {

// The real binary in a sway session without an X display, on a session bus of the test's own
// with the real desktop portal: the global shortcut comes from the portal's GlobalShortcuts
// where a desktop offers it, as on Plasma, and is unavailable on plain wlroots.
class WaylandShortcutTest : public test::DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (HasFatalFailure())
            return;
        QString error;
        ASSERT_TRUE(portal.startBus(&error)) << error.toStdString();
        compositor = test::HeadlessCompositor::make(test::Compositor::sway);
        ASSERT_TRUE(compositor->start(&error)) << error.toStdString();
    }
    void TearDown() override {
        DesktopTest::TearDown();
        if (compositor)
            compositor->kill();
    }
    // The portal with a back end for the given impl interfaces.
    void startPortal(const QStringList& interfaces) {
        QString error;
        ASSERT_TRUE(portal.startPortal(GLOBAL_SHORTCUTS_BACKEND, {}, interfaces, &error))
            << error.toStdString();
    }
    void launchOnSway() {
        QProcessEnvironment extra;
        extra.insert("WAYLAND_DISPLAY", compositor->socket());
        extra.insert("DISPLAY", "");
        extra.insert("QT_QPA_PLATFORM", "offscreen");
        extra.insert("XDG_CURRENT_DESKTOP", "sway");
        extra.insert("DBUS_SESSION_BUS_ADDRESS", portal.busAddress());
        launch(extra);
    }
    bool bindingHelpShown() {
        QSettings stored(configHome() + "/org.varnet.Varnet/settings.ini", QSettings::IniFormat);
        return stored.value("bindingHelpShown").toBool();
    }

    test::PortalFixture portal;
    std::unique_ptr<test::HeadlessCompositor> compositor;
};

TEST_F(WaylandShortcutTest, ThePortalBindsTheStoredKeysAndItsPressTogglesThePanel) {
    startPortal({"org.freedesktop.impl.portal.GlobalShortcuts"});
    launchOnSway();
    EXPECT_TRUE(waitForLog("session: Wayland on " + compositor->socket()));
    ASSERT_TRUE(portal.waitForBackend("bind toggle-history SHIFT+LOGO+V"))
        << portal.backendOutput().toStdString();
    ASSERT_TRUE(waitForLog("bound through the desktop portal as SHIFT+LOGO+V", 20000));

    portal.tellBackend("activate toggle-history");
    EXPECT_TRUE(waitForLog("panel toggled", 20000));
    EXPECT_FALSE(logLines().join('\n').contains("unavailable"));
    EXPECT_FALSE(bindingHelpShown());
}

TEST_F(WaylandShortcutTest, WithoutGlobalShortcutsAtThePortalTheShortcutIsUnavailable) {
    // A portal for other things only, as wlroots desktops have it.
    startPortal({"org.freedesktop.impl.portal.RemoteDesktop"});
    launchOnSway();
    EXPECT_TRUE(waitForLog("failed to register hotkey, status 1001", 20000));
    EXPECT_TRUE(waitForLog("hotkey ⇧⌘V unavailable; menu bar item still works"));
    // The binding help came up once and is remembered.
    EXPECT_TRUE(waitUntil([&] { return bindingHelpShown(); }));
}

} // namespace
} // namespace varnet
