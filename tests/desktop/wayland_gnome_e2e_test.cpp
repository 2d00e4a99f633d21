#include "desktop/capture_desktop_test.h"
#include "support/headless_mutter.h"
#include "support/portal_fixture.h"
#include "support/session_clients.h"
#include "support/virtual_display.h"

namespace varnet {
namespace {

// GNOME's mutter offers no data-control protocol: in its session Varnet uses the X11
// services through XWayland.
class GnomeSessionTest : public test::CaptureDesktopTest {
protected:
    void SetUp() override {
        CaptureDesktopTest::SetUp();
        if (HasFatalFailure())
            return;
        QString error;
        ASSERT_TRUE(mutter.start(&error)) << error.toStdString();
    }
    QProcessEnvironment sessionEnvironment() const {
        QProcessEnvironment env = environment();
        env.insert("WAYLAND_DISPLAY", mutter.socket());
        env.insert("DISPLAY", mutter.xDisplay());
        env.insert("XAUTHORITY", mutter.xAuthority());
        return env;
    }
    // The session's clients reach Varnet on this bus, with the desktop portal on it.
    QProcessEnvironment withPortal(QProcessEnvironment env = {}) const {
        env.insert("DBUS_SESSION_BUS_ADDRESS", portal.busAddress());
        env.insert("XDG_STATE_HOME", QDir(home()).filePath("state"));
        return env;
    }

    test::HeadlessMutter mutter;
    test::PortalFixture portal;
    test::SessionClients clients{[this] { return sessionEnvironment(); }};
};

// mutter hands a Wayland client's copy to XWayland's clipboard, where Varnet sees it as it
// sees an X11 application's.
TEST_F(GnomeSessionTest, UsesX11ThroughXWaylandAndRecordsCopiesOfX11AndWaylandApplications) {
    QProcessEnvironment session = sessionEnvironment();
    // No platform named, as in a GNOME session: Varnet puts Qt on XWayland itself, where the
    // X11 services need it.
    session.insert("QT_QPA_PLATFORM", "");
    launch(session);
    EXPECT_TRUE(
        waitForLog("windows through XWayland, where the X11 services run (Qt platform xcb)"))
        << dump().toStdString();
    EXPECT_TRUE(waitForLog("session: X11 through XWayland: the compositor on " + mutter.socket() +
                           " offers no data-control protocol"))
        << dump().toStdString();
    // No desktop portal offers RemoteDesktop on this bus: the paste keys stay X11 ones.
    EXPECT_TRUE(waitForLog("paste keystrokes through XTEST, which reaches X11 windows only"))
        << dump().toStdString();
    ASSERT_EQ(clients.run("xclip", {"-selection", "clipboard", "-i"}, nullptr, {},
                          "copied in an X11 app"),
              0);
    ASSERT_TRUE(waitForItems(1)) << dump().toStdString();
    EXPECT_EQ(items()[0].previewText.value_or(QString()), QStringLiteral("copied in an X11 app"));

    QProcess* wlCopy = clients.start("wl-copy", {"--foreground", "--", "copied in a Wayland app"});
    ASSERT_TRUE(waitForItems(2)) << dump().toStdString()
                                 << QString::fromUtf8(wlCopy->readAllStandardError()).toStdString();
    EXPECT_EQ(items()[0].previewText.value_or(QString()),
              QStringLiteral("copied in a Wayland app"));
}

// Most applications in a GNOME session are Wayland ones, which XWayland's XTEST does not reach:
// where the desktop portal offers RemoteDesktop, the paste keystroke goes through it once the
// user agreed in the desktop's dialog (the test's back end says yes).
TEST_F(GnomeSessionTest, WithTheRemoteDesktopPortalPicksArePastedThroughIt) {
    QString error;
    ASSERT_TRUE(portal.startBus(&error)) << error.toStdString();
    ASSERT_TRUE(portal.startPortal(REMOTE_DESKTOP_BACKEND, {},
                                   {"org.freedesktop.impl.portal.RemoteDesktop"}, &error))
        << error.toStdString();
    QProcessEnvironment session = withPortal(sessionEnvironment());
    session.insert("QT_QPA_PLATFORM", "xcb");
    session.insert("XDG_CURRENT_DESKTOP", "GNOME");
    launch(session);
    ASSERT_TRUE(waitForLog("paste keystrokes through the desktop portal's RemoteDesktop session"))
        << dump().toStdString();
    ASSERT_TRUE(waitForLog("paste permission granted; Return pastes", 20000))
        << dump().toStdString() << portal.backendOutput().toStdString();
    EXPECT_TRUE(portal.backendOutput().contains("select-devices types=1 "));

    ASSERT_EQ(
        clients.run("xclip", {"-selection", "clipboard", "-i"}, nullptr, {}, "pasted on GNOME"), 0);
    ASSERT_TRUE(waitForItems(1)) << dump().toStdString();
    EXPECT_EQ(clients.run(QStringLiteral(VARNET_BINARY), {"paste", QString::number(*items()[0].id)},
                          nullptr, withPortal()),
              0);
    EXPECT_TRUE(
        portal.waitForBackend("keysym 0xffe3 1\nkeysym 0x76 1\nkeysym 0x76 0\nkeysym 0xffe3 0\n"))
        << portal.backendOutput().toStdString() << dump().toStdString();
    EXPECT_FALSE(dump().contains("leaving item on pasteboard")) << dump().toStdString();
}

} // namespace
} // namespace varnet
