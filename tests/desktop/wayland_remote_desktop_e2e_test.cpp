#include "desktop/capture_desktop_test.h"
#include "support/headless_compositor.h"
#include "support/portal_fixture.h"
#include "support/session_clients.h"
#include "support/virtual_display.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

using varnet::test::CaptureDesktopTest;

namespace varnet {
namespace {

// The real binary in a Plasma session (headless KWin, no X display) on a session bus of the
// test's own. KWin gives ordinary clients no virtual keyboard, so paste keystrokes go through
// the desktop portal's RemoteDesktop session, which the test's back end grants, refuses or
// leaves out, standing in for the desktop's dialog. `varnet paste <id>` is the pick.
class WaylandRemoteDesktopTest : public CaptureDesktopTest {
protected:
    void SetUp() override {
        CaptureDesktopTest::SetUp();
        if (HasFatalFailure())
            return;
        QString error;
        ASSERT_TRUE(portal.startBus(&error)) << error.toStdString();
        kwin = test::HeadlessCompositor::make(test::Compositor::kwin);
        QProcessEnvironment compositorEnv;
        compositorEnv.insert("XDG_DATA_DIRS", dataHome() + ":" VARNET_BUILD_SHARE ":/usr/share");
        kwin->setEnvironment(compositorEnv);
        ASSERT_TRUE(kwin->start(&error)) << error.toStdString();
    }
    void TearDown() override {
        CaptureDesktopTest::TearDown();
        clients.killAll();
        if (kwin)
            kwin->kill();
    }
    void startPortal(const QStringList& backendArguments = {}) {
        QString error;
        ASSERT_TRUE(portal.startPortal(REMOTE_DESKTOP_BACKEND, backendArguments,
                                       {"org.freedesktop.impl.portal.RemoteDesktop"}, &error))
            << error.toStdString();
    }
    QProcessEnvironment sessionEnvironment() const {
        QProcessEnvironment env = environment();
        env.insert("WAYLAND_DISPLAY", kwin->socket());
        env.insert("DBUS_SESSION_BUS_ADDRESS", portal.busAddress());
        env.insert("XDG_STATE_HOME", stateHome());
        env.insert("XDG_CURRENT_DESKTOP", "KDE");
        env.remove("DISPLAY");
        return env;
    }
    QString stateHome() const { return QDir(home()).filePath("state"); }
    QString tokenFile() const { return stateHome() + "/org.varnet.Varnet/remote-desktop-token"; }
    void launchOnKwin() {
        QProcessEnvironment extra = sessionEnvironment();
        extra.insert("DISPLAY", "");
        extra.insert("QT_QPA_PLATFORM", "offscreen");
        launch(extra);
    }
    QProcess* client(const QString& program, const QStringList& arguments) {
        return clients.start(program, arguments);
    }
    // Copies the text with wl-copy and waits until it is the newest item; its id.
    int64_t copied(const QByteArray& text) {
        client("wl-copy", {"--foreground", "--", QString::fromUtf8(text)});
        return waitForNewest(text);
    }
    int paste(int64_t id) {
        return clients.run(QStringLiteral(VARNET_BINARY), {"paste", QString::number(id)});
    }
    QByteArray clipboard() {
        QByteArray text;
        clients.run("wl-paste", {"--no-newline"}, &text);
        return text;
    }
    int logged(const QString& text) { return int(logLines().filter(text).size()); }
    int backendSaid(const QString& line) { return portal.backendOutput().count(line + "\n"); }

    std::unique_ptr<test::HeadlessCompositor> kwin;
    test::PortalFixture portal;
    test::SessionClients clients{[this] { return sessionEnvironment(); }};
};

const QString kCopyOnly = QStringLiteral("no accessibility permission; leaving item on pasteboard");
const QString kNotAllowed = QStringLiteral("paste keystrokes are not allowed");
const QString kGranted = QStringLiteral("paste permission granted; Return pastes");
const QString kControlV =
    QStringLiteral("keysym 0xffe3 1\nkeysym 0x76 1\nkeysym 0x76 0\nkeysym 0xffe3 0\n");

TEST_F(WaylandRemoteDesktopTest, WithoutTheRemoteDesktopPortalReturnCopiesAndSaysSoOnce) {
    launchOnKwin();
    ASSERT_TRUE(waitForLog("paste keystrokes through the desktop portal's RemoteDesktop session"))
        << dump().toStdString();
    // Untrusted at launch: the footer's Return reads "Copy", the desktop is asked, and the
    // missing portal is named once.
    ASSERT_TRUE(waitForLog(kNotAllowed, 20000)) << dump().toStdString();
    ASSERT_TRUE(waitForLog("the RemoteDesktop portal is not available", 20000))
        << dump().toStdString();

    const int64_t id = copied("copied for a paste by hand");
    copied("a later copy");
    ASSERT_EQ(paste(id), 0) << dump().toStdString();
    ASSERT_TRUE(waitForLog(kCopyOnly)) << dump().toStdString();
    EXPECT_EQ(clipboard(), "copied for a paste by hand");

    const int64_t later = copied("another pick");
    ASSERT_EQ(paste(later), 0);
    EXPECT_TRUE(waitUntil([&] { return logged(kCopyOnly) == 2; })) << dump().toStdString();
    EXPECT_EQ(clipboard(), "another pick");
    EXPECT_EQ(logged("the RemoteDesktop portal is not available"), 1) << dump().toStdString();
    EXPECT_EQ(logged(kNotAllowed), 1);
    EXPECT_EQ(logged(kGranted), 0);
    EXPECT_EQ(logged("sent "), 0) << "a keystroke went out";
}

TEST_F(WaylandRemoteDesktopTest, GrantedInTheDesktopsDialogReturnPastesThroughThePortal) {
    startPortal();
    launchOnKwin();
    // Untrusted at launch: the desktop is asked for the keyboard alone, and says yes.
    ASSERT_TRUE(waitForLog(kNotAllowed, 20000)) << dump().toStdString();
    ASSERT_TRUE(portal.waitForBackend("dialog", 20000))
        << portal.backendOutput().toStdString() << dump().toStdString();
    EXPECT_TRUE(portal.backendOutput().contains("select-devices types=1 "));
    ASSERT_TRUE(waitForLog("keyboard access through the RemoteDesktop portal granted", 20000))
        << dump().toStdString();
    // The footer follows the answer without waiting for the panel to open.
    ASSERT_TRUE(waitForLog(kGranted)) << dump().toStdString();

    const int64_t id = copied("typed through the portal");
    copied("a later copy");
    ASSERT_EQ(paste(id), 0) << dump().toStdString();
    EXPECT_TRUE(portal.waitForBackend(kControlV)) << portal.backendOutput().toStdString();
    EXPECT_TRUE(waitForLog("sent ⌘V to")) << dump().toStdString();
    EXPECT_EQ(clipboard(), "typed through the portal");
    EXPECT_EQ(logged(kCopyOnly), 0);
    EXPECT_EQ(backendSaid("dialog"), 1);
}

TEST_F(WaylandRemoteDesktopTest, AKeptRestoreTokenIsOfferedAtLaunchAndNeverShown) {
    // A token a portal handed out before, in the private file where Varnet keeps it.
    const QByteArray token = "5b3f0c1e-restore-token-of-an-earlier-grant";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(tokenFile()).path()));
    QFile file(tokenFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(token + "\n");
    file.close();
    startPortal();
    // What Varnet sends the portal, read off the bus.
    QProcess* monitor =
        client("dbus-monitor", {"--address", portal.busAddress(),
                                "type='method_call',interface='org.freedesktop.portal."
                                "RemoteDesktop',member='SelectDevices'"});
    launchOnKwin();
    // Offered at once, before the launch's own asking a second later.
    ASSERT_TRUE(waitUntil(
        [&] {
            monitor->waitForReadyRead(1);
            return monitor->peek(1 << 20).contains(token);
        },
        20000))
        << monitor->peek(1 << 20).toStdString() << dump().toStdString();
    EXPECT_TRUE(monitor->peek(1 << 20).contains("restore_token"));
    // This portal keeps no grant, so its desktop asks; the answer is the user's as before.
    ASSERT_TRUE(waitForLog(kGranted, 20000)) << dump().toStdString();
    EXPECT_EQ(backendSaid("dialog"), 1);
    EXPECT_EQ(logged(kNotAllowed), 0) << "asked twice: " << dump().toStdString();
    EXPECT_FALSE(dump().contains(QString::fromUtf8(token)));
}

TEST_F(WaylandRemoteDesktopTest, APipeWhereTheTokenIsKeptNeitherHoldsUpTheLaunchNorIsOffered) {
    // Opening a pipe for reading waits for a writer, which never comes.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(tokenFile()).path()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(tokenFile()).constData(), 0600), 0);
    startPortal();
    launchOnKwin();
    // No token to offer: the desktop is asked as at a first start, and says yes.
    ASSERT_TRUE(waitForLog(kGranted, 20000)) << dump().toStdString();
    EXPECT_EQ(backendSaid("dialog"), 1);
    EXPECT_EQ(terminateApp(), 0);
}

TEST_F(WaylandRemoteDesktopTest, RefusedLeavesCopyOnlyAndAYesThatTakesItsTimeStillCounts) {
    {
        SCOPED_TRACE("refused");
        startPortal({"--answer", "refuse"});
        launchOnKwin();
        ASSERT_TRUE(portal.waitForBackend("dialog", 20000)) << portal.backendOutput().toStdString();
        ASSERT_TRUE(
            waitForLog("keyboard access through the RemoteDesktop portal was refused", 20000))
            << dump().toStdString();
        const int64_t id = copied("refused paste");
        ASSERT_EQ(paste(id), 0);
        ASSERT_TRUE(waitForLog(kCopyOnly)) << dump().toStdString();
        EXPECT_EQ(clipboard(), "refused paste");
        EXPECT_FALSE(portal.backendOutput().contains("keysym"));
        EXPECT_FALSE(QFile::exists(tokenFile()));
        EXPECT_EQ(logged(kGranted), 0);
        ASSERT_EQ(terminateApp(), 0);
        portal.stopPortal();
    }
    SCOPED_TRACE("answered while a pick is made");
    // The user takes their time over the dialog; a pick meanwhile is left on the clipboard,
    // and the yes when it comes makes the next pick paste.
    startPortal({"--answer", "wait"});
    launchOnKwin();
    ASSERT_TRUE(portal.waitForBackend("dialog", 20000)) << portal.backendOutput().toStdString();
    const int64_t early = copied("picked before the answer");
    ASSERT_EQ(paste(early), 0);
    ASSERT_TRUE(waitUntil([&] { return logged(kCopyOnly) == 2; })) << dump().toStdString();
    EXPECT_EQ(clipboard(), "picked before the answer");
    portal.tellBackend("answer grant");
    ASSERT_TRUE(waitForLog(kGranted, 20000)) << dump().toStdString();
    const int64_t late = copied("picked after the answer");
    ASSERT_EQ(paste(late), 0);
    EXPECT_TRUE(portal.waitForBackend(kControlV)) << portal.backendOutput().toStdString();
    EXPECT_TRUE(waitUntil([&] { return logged("sent ⌘V to") == 1; })) << dump().toStdString();
    EXPECT_EQ(logged(kCopyOnly), 2);
}

} // namespace
} // namespace varnet
