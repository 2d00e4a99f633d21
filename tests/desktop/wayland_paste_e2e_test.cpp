#include "desktop/capture_desktop_test.h"
#include "support/headless_sway.h"
#include "support/portal_fixture.h"
#include "support/session_clients.h"
#include "support/virtual_display.h"

using varnet::test::CaptureDesktopTest;

namespace varnet {
namespace {

using test::waitForOutput;

// The real binary in a Wayland session (headless sway, no X display) pasting picks into a
// Wayland text field through the compositor's virtual keyboard. `varnet paste <id>` is the
// pick: the item goes on the clipboard and the paste keystroke to the application in front.
class WaylandPasteTest : public CaptureDesktopTest {
protected:
    void SetUp() override {
        CaptureDesktopTest::SetUp();
        if (HasFatalFailure())
            return;
        QString error;
        ASSERT_TRUE(sway.start(&error)) << error.toStdString();
        ASSERT_TRUE(portal.startBus(&error)) << error.toStdString();
    }
    void TearDown() override {
        CaptureDesktopTest::TearDown();
        clients.killAll();
        sway.kill();
    }
    QProcessEnvironment waylandEnvironment() {
        QProcessEnvironment env = environment();
        env.insert("WAYLAND_DISPLAY", sway.socket());
        env.insert("DBUS_SESSION_BUS_ADDRESS", portal.busAddress());
        env.insert("XDG_STATE_HOME", QDir(home()).filePath("state"));
        env.remove("DISPLAY");
        return env;
    }
    void launchOnWayland() {
        QProcessEnvironment extra = waylandEnvironment();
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
    // A focused text field with the app id; fails the test unless it came up.
    QProcess* textField(const QString& appId, bool terminal = false) {
        QStringList arguments{appId, "--text-field"};
        if (terminal)
            arguments << "--terminal";
        QProcess* field = client(QStringLiteral(WAYLAND_WINDOW), arguments);
        EXPECT_TRUE(waitForOutput(field, "focused", 30000))
            << field->readAllStandardError().toStdString();
        return field;
    }
    int paste(int64_t id) {
        return clients.run(QStringLiteral(VARNET_BINARY), {"paste", QString::number(id)});
    }

    test::HeadlessSway sway;
    test::PortalFixture portal;
    test::SessionClients clients{[this] { return waylandEnvironment(); }};
};

TEST_F(WaylandPasteTest, PickIsPastedIntoTheTextFieldInFront) {
    launchOnWayland();
    ASSERT_TRUE(waitForLog("paste keystrokes through the compositor's virtual keyboard"))
        << dump().toStdString();
    const int64_t id = copied("pasted through the virtual keyboard");
    copied("something copied later");
    QProcess* field = textField("org.example.Editor");
    ASSERT_EQ(paste(id), 0) << dump().toStdString();
    EXPECT_TRUE(waitForOutput(field, "text pasted through the virtual keyboard"))
        << field->peek(1 << 20).toStdString() << dump().toStdString();
    EXPECT_TRUE(field->peek(1 << 20).contains("key Ctrl+V"));
    EXPECT_TRUE(waitForLog("sent ⌘V to org.example.Editor")) << dump().toStdString();
    // Nothing was left to activate: the compositor keeps the focus where it is.
    EXPECT_FALSE(dump().contains("could not activate"));

    // A second pick goes through the same keyboard, with the keymap already there.
    const int64_t second = copied("and a second one");
    field->readAllStandardOutput();
    ASSERT_EQ(paste(second), 0);
    EXPECT_TRUE(waitForOutput(field, "text pasted through the virtual keyboardand a second one"))
        << field->peek(1 << 20).toStdString();
}

TEST_F(WaylandPasteTest, TextGoesIntoATerminalWithControlShiftV) {
    launchOnWayland();
    const int64_t id = copied("echo hello");
    QProcess* terminal = textField("foot", true);
    ASSERT_EQ(paste(id), 0) << dump().toStdString();
    EXPECT_TRUE(waitForOutput(terminal, "text echo hello"))
        << terminal->peek(1 << 20).toStdString() << dump().toStdString();
    EXPECT_TRUE(terminal->peek(1 << 20).contains("key Ctrl+Shift+V"));
    EXPECT_TRUE(waitForLog("sent ⌃⇧V to foot")) << dump().toStdString();
}

// The compositor is configured with the user's layout, and the user's keyboard announces it to
// every client: Dvorak has V where QWERTY has the full stop, Russian has no V at all.
class WaylandPasteLayoutTest : public WaylandPasteTest,
                               public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        sway.extraConfig = QByteArray("input type:keyboard xkb_layout ") + GetParam() + "\n";
        WaylandPasteTest::SetUp();
    }
};

TEST_P(WaylandPasteLayoutTest, TheKeyThatTypesVIsPressedWhateverTheUsersLayout) {
    const QString layout = QString::fromLatin1(GetParam());
    QProcess* keyboard = client(QStringLiteral(KEYBOARD_PEER), {layout});
    ASSERT_TRUE(waitForOutput(keyboard, "typed")) << keyboard->readAllStandardError().toStdString();
    launchOnWayland();
    const int64_t id = copied(layout.toUtf8() + " paste");
    QProcess* field = textField("org.example.Editor");
    ASSERT_EQ(paste(id), 0) << dump().toStdString();
    EXPECT_TRUE(waitForOutput(field, "text " + layout.toUtf8() + " paste"))
        << field->peek(1 << 20).toStdString() << dump().toStdString();
    EXPECT_TRUE(field->peek(1 << 20).contains("key Ctrl+V")) << field->peek(1 << 20).toStdString();
    // Only a layout without V makes us upload a keymap of our own.
    const QString fallback = QStringLiteral("has no V key; pasting with a US keymap");
    ASSERT_TRUE(waitForLog("sent ⌘V to org.example.Editor")) << dump().toStdString();
    if (layout == "ru")
        EXPECT_TRUE(waitForLog(fallback)) << dump().toStdString();
    else
        EXPECT_FALSE(dump().contains(fallback)) << dump().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Layouts, WaylandPasteLayoutTest, ::testing::Values("dvorak", "ru"));

TEST_F(WaylandPasteTest, TargetGoneBeforeThePasteHarmsNothing) {
    launchOnWayland();
    const int64_t id = copied("nowhere to go");
    QProcess* field = textField("org.example.Editor");
    field->kill();
    field->waitForFinished(5000);
    EXPECT_EQ(paste(id), 0) << dump().toStdString();
    EXPECT_TRUE(waitForLog("sent ⌘V to")) << dump().toStdString();
    ASSERT_TRUE(appRunning());
    // The next window gets the next pick.
    QProcess* next = textField("org.example.Other");
    ASSERT_EQ(paste(id), 0) << dump().toStdString();
    EXPECT_TRUE(waitForOutput(next, "text nowhere to go")) << next->peek(1 << 20).toStdString();
}

} // namespace
} // namespace varnet
