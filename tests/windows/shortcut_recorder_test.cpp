/*
 * Drives the shortcut recorder window against real X key grabs. The fixture grabs the stored
 * shortcut first; the controller then hands each recorded combination to apply, which swaps the
 * grab and stores the shortcut only when the X server accepts it. A separate key-grabber process
 * can hold a combination so that the server refuses it. Each test shows the window, waits until it
 * is active and sends key clicks to whichever window is active. It then checks the message,
 * visibility, listening state, the list of attempts and the stored settings.
 */
#include "ui/windows/shortcut_recorder_controller.h"

#include "core/capture_filter.h"
#include "hotkey/hot_key_center.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_hot_keys.h"
#include "settings/settings.h"
#include "support/temp_home.h"
#include "support/virtual_display.h"
#include "support/window_shots.h"
#include "ui/common/shortcut_text.h"
#include "ui/windows/shortcut_recorder_view.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace varnet {
namespace {

// X modifier masks of the key grabber.
constexpr unsigned kXShift = 1, kXControl = 4, kXAlt = 8, kXSuper = 64;

// Members are built in declaration order. The constructor relies on that: home must exist before
// settings opens its INI file under it, and settings must exist before recorder, which is given
// it.
class ShortcutRecorderTest : public ::testing::Test {
protected:
    // Settings live in an INI file under the fixture's temporary home, so each test starts from
    // the default shortcut. The recorder's callback routes into apply, so every combination the
    // recorder accepts is logged in applied.
    ShortcutRecorderTest()
        : settings(std::make_unique<QSettings>(home.configHome() + "/settings.ini",
                                               QSettings::IniFormat),
                   CaptureFilter::defaultFilter().excludedBundleIDs),
          hotKeys(std::make_unique<X11HotKeys>(X11Connection::fromApplication())),
          recorder(settings, [this](const Shortcut& shortcut) { return apply(shortcut); }) {}

    // The default shortcut is grabbed first, as the running app would hold it, so apply always has
    // a grab to release. If this fails, the display cannot be used for any test.
    void SetUp() override {
        current = hotKeys.registerShortcut(settings.shortcut(), [] {});
        ASSERT_TRUE(current) << "the default shortcut could not be grabbed";
    }

    // A grabber left running would keep its combination held on the X server, so it is killed and
    // reaped before the next test's fixture grabs anything.
    void TearDown() override {
        recorder.dismiss();
        if (grabber.state() != QProcess::NotRunning) {
            grabber.kill();
            grabber.waitForFinished(3000);
        }
    }

    // As the shell does it: the new grab replaces the old one, or the old one comes back.
    bool apply(const Shortcut& shortcut) {
        // Logged before grabbing, so refused combinations show up in applied as well as accepted
        // ones.
        applied << shortcut;
        if (current)
            hotKeys.unregisterShortcut(*current);
        // The old grab is released before the new one is taken. If the new grab fails, the app is
        // briefly left without any grab until the next step.
        current = hotKeys.registerShortcut(shortcut, [] {});
        if (current) {
            settings.setShortcut(shortcut);
            return true;
        }
        // settings.setShortcut runs only on success, so settings.shortcut() still names the
        // previous combination here. If even that re-grab fails, current is left empty, which the
        // taken-combination test asserts against.
        current = hotKeys.registerShortcut(settings.shortcut(), [] {});
        return false;
    }

    // Another X client takes the key combination.
    void holdElsewhere(const char* keysym, unsigned modifiers) {
        // dieWithParent keeps a grabber from outliving a crashed test run. It gets the keysym name
        // and an X modifier mask such as kXControl | kXAlt = 12.
        grabber.setChildProcessModifier(test::dieWithParent);
        grabber.start(QStringLiteral(KEY_GRABBER),
                      {QString::fromLatin1(keysym), QString::number(modifiers)});
        // The grabber prints "grabbed" once it holds the combination. Waiting for that line
        // guarantees the grab is in place before the recorder tries the same keys.
        ASSERT_TRUE(grabber.waitForReadyRead(10000));
        ASSERT_EQ(grabber.readLine().trimmed(), QByteArray("grabbed"));
    }

    void showActive() {
        recorder.show();
        ASSERT_NE(recorder.window(), nullptr);
        // press sends keys to the active window, so the recorder must be activated by the window
        // manager first; up to 10 s are allowed for that.
        ASSERT_TRUE(QTest::qWaitForWindowActive(recorder.window(), 10000));
    }

    // A key press as the X server delivers it: to the active window.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        // Sending to whatever is active, not to the recorder itself, is what lets the other-window
        // test prove that the recorder only hears its own keys.
        QWidget* active = QApplication::activeWindow();
        ASSERT_NE(active, nullptr) << "no active window";
        QTest::keyClick(active->windowHandle(), key, modifiers);
    }

    test::TempHome home;
    Settings settings;
    HotKeyCenter hotKeys;
    // Grab ID the app currently holds; empty when neither the new nor the previous shortcut could
    // be grabbed.
    std::optional<HotKeyCenter::ID> current;
    // Every shortcut passed to apply, in order.
    QList<Shortcut> applied;
    ShortcutRecorderController recorder;
    QProcess grabber;
};

TEST_F(ShortcutRecorderTest, OpensWithTheCurrentShortcutAndTheHint) {
    showActive();
    ShortcutRecorderView& window = *recorder.window();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Change Shortcut"));
    EXPECT_EQ(window.width(), 360);
    EXPECT_EQ(window.currentText(), QStringLiteral("Super+Shift+V"));
    EXPECT_EQ(window.messageText(),
              QStringLiteral("Must include Super, Alt or Ctrl. Escape cancels."));
    EXPECT_EQ(window.resetButton()->text(), QStringLiteral("Reset to Super+Shift+V"));
    // Listening starts as soon as the window is shown, before any key arrives.
    EXPECT_TRUE(recorder.isListening());
    // Centred on the screen under the pointer.
    const QRect screen = window.screen()->availableGeometry();
    // Only the horizontal centre is compared, and a 2-pixel tolerance absorbs rounding of odd
    // frame widths.
    EXPECT_LE(std::abs(window.frameGeometry().center().x() - screen.center().x()), 2);
    test::saveShot(window, QStringLiteral("recorder"));
}

// Both the bare V and Shift+V are refused with the same reason, and the refusal is drawn in the
// window.
TEST_F(ShortcutRecorderTest, BareKeysAreRefusedAndTheRecorderKeepsListening) {
    showActive();
    for (const auto modifiers :
         {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        press(Qt::Key_V, modifiers);
        EXPECT_EQ(recorder.message(),
                  QStringLiteral("Include Super, Alt or Ctrl — a bare key would hijack typing."));
        EXPECT_TRUE(recorder.window()->showsRefusal());
        EXPECT_EQ(recorder.window()->messageText(), recorder.message());
    }
    // Modifiers alone are a combination still being pressed.
    press(Qt::Key_Control, Qt::ControlModifier);
    // Neither bare key nor the lone Control press reached apply, and the window stays open for
    // another try.
    EXPECT_TRUE(applied.isEmpty());
    EXPECT_TRUE(recorder.window()->isVisible());
    EXPECT_TRUE(recorder.isListening());
    test::saveShot(*recorder.window(), QStringLiteral("recorder-bare-key"));
}

TEST_F(ShortcutRecorderTest, ACombinationAnotherClientHoldsIsRefusedAndTheOldOneStays) {
    // The grabber holds Control|Alt+space. The recorder then records Ctrl+Alt+Space, the grab
    // fails and apply restores the default.
    holdElsewhere("space", kXControl | kXAlt);
    showActive();
    press(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    // apply ran exactly once, with code 49 and the control and option flags: the combination is
    // recorded before the X server decides.
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(applied[0], (Shortcut{49, Shortcut::controlKey | Shortcut::optionKey}));
    EXPECT_EQ(recorder.window()->messageText(),
              QStringLiteral("Ctrl+Alt+Space is taken by another app. Try a different one."));
    EXPECT_TRUE(recorder.window()->isVisible());
    EXPECT_EQ(settings.shortcut(), Shortcut::defaultShortcut());
    ASSERT_TRUE(current) << "the previous shortcut is in force again";
    EXPECT_TRUE(hotKeys.isRegistered(*current));
    test::saveShot(*recorder.window(), QStringLiteral("recorder-taken"));

    // Opened again later, it starts with the hint.
    recorder.dismiss();
    showActive();
    EXPECT_FALSE(recorder.window()->showsRefusal());
    EXPECT_EQ(recorder.window()->messageText(), ShortcutRecorderView::hint());
}

TEST_F(ShortcutRecorderTest, AFreeCombinationIsAppliedStoredAndCloses) {
    showActive();
    press(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    const Shortcut expected{40, Shortcut::controlKey | Shortcut::optionKey};
    // The new shortcut is both in settings and written through to the INI file, read back here by
    // a separate QSettings.
    EXPECT_EQ(settings.shortcut(), expected);
    QSettings stored(home.configHome() + "/settings.ini", QSettings::IniFormat);
    EXPECT_EQ(stored.value("hotKeyCode").toInt(), 40);
    // The window hides asynchronously after a successful apply, hence the wait rather than a
    // direct check.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !recorder.window()->isVisible(); }, 5000));
    EXPECT_FALSE(recorder.isListening());
}

TEST_F(ShortcutRecorderTest, EveryKeyIsRecordedOrRefusedWithAReason) {
    constexpr uint32_t ctrlAlt = Shortcut::controlKey | Shortcut::optionKey;
    const Qt::KeyboardModifiers ctrlAltMods = Qt::ControlModifier | Qt::AltModifier;
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::optional<Shortcut> recorded; // nothing: refused as a key that cannot be used
        const char* shown;                // the key as the window shows it afterwards
    } cases[] = {
        {Qt::Key_Home, ctrlAltMods, Shortcut{115, ctrlAlt}, "Ctrl+Alt+Home"},
        {Qt::Key_End, ctrlAltMods, Shortcut{119, ctrlAlt}, "Ctrl+Alt+End"},
        {Qt::Key_PageUp, ctrlAltMods, Shortcut{116, ctrlAlt}, "Ctrl+Alt+PgUp"},
        {Qt::Key_PageDown, ctrlAltMods, Shortcut{121, ctrlAlt}, "Ctrl+Alt+PgDown"},
        {Qt::Key_Delete, ctrlAltMods, Shortcut{117, ctrlAlt}, "Ctrl+Alt+Del"},
        {Qt::Key_Semicolon, ctrlAltMods, Shortcut{41, ctrlAlt}, "Ctrl+Alt+;"},
        {Qt::Key_BracketLeft, ctrlAltMods, Shortcut{33, ctrlAlt}, "Ctrl+Alt+["},
        {Qt::Key_Slash, ctrlAltMods, Shortcut{44, ctrlAlt}, "Ctrl+Alt+/"},
        // Shift turns the key into its upper character; the key under it is stored.
        {Qt::Key_Question, Qt::ControlModifier | Qt::ShiftModifier,
         Shortcut{44, Shortcut::controlKey | Shortcut::shiftKey}, "Ctrl+Shift+/"},
        {Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier,
         Shortcut{18, Shortcut::controlKey | Shortcut::shiftKey}, "Ctrl+Shift+1"},
        // The keypad's keys are keys of their own, apart from the digits and signs above.
        {Qt::Key_5, ctrlAltMods | Qt::KeypadModifier, Shortcut{87, ctrlAlt}, "Ctrl+Alt+Num+5"},
        {Qt::Key_Plus, ctrlAltMods | Qt::KeypadModifier, Shortcut{69, ctrlAlt}, "Ctrl+Alt+Num++"},
        {Qt::Key_Enter, ctrlAltMods | Qt::KeypadModifier, Shortcut{76, ctrlAlt},
         "Ctrl+Alt+Num+Enter"},
        {Qt::Key_Print, ctrlAltMods, std::nullopt, nullptr},
        {Qt::Key_VolumeUp, ctrlAltMods, std::nullopt, nullptr},
        {Qt::Key_Pause, Qt::KeyboardModifiers(), std::nullopt, nullptr},
    };
    // Each case reopens the recorder with applied cleared, so the size checks count only that
    // case's press.
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(QKeyCombination(c.modifiers, c.key)).toString().toStdString());
        applied.clear();
        showActive();
        press(c.key, c.modifiers);
        // Unusable keys, including Pause pressed with no modifier, get the unusable-key refusal,
        // not the missing-modifier one, and the recorder keeps listening.
        if (!c.recorded) {
            EXPECT_TRUE(applied.isEmpty());
            EXPECT_EQ(recorder.window()->messageText(),
                      QStringLiteral("This key can't be used for the shortcut."));
            EXPECT_TRUE(recorder.window()->showsRefusal());
            EXPECT_TRUE(recorder.window()->isVisible());
            EXPECT_TRUE(recorder.isListening());
            continue;
        }
        ASSERT_EQ(applied.size(), 1);
        EXPECT_EQ(applied[0], *c.recorded);
        // Grabbed on the X server and stored.
        EXPECT_EQ(settings.shortcut(), *c.recorded);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !recorder.window()->isVisible(); }, 5000));
        // Gone for the window manager too, so that the next showing waits for a real focus.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !recorder.window()->windowHandle()->isActive(); }, 5000));
        // As the window and the menu show it from now on.
        EXPECT_EQ(shortcutText::native(settings.shortcut()), QString::fromUtf8(c.shown));
    }
    // After the loop the stored shortcut is the last accepted case, Ctrl+Alt+Num+Enter. An
    // unusable key is pressed so the window stays open showing that text.
    showActive();
    press(Qt::Key_Print, ctrlAltMods);
    // The longest of them still fits its box whole.
    ASSERT_EQ(recorder.window()->currentText(), QStringLiteral("Ctrl+Alt+Num+Enter"));
    // The label showing the shortcut is found by its text, then the pixel width of that text is
    // compared with the label's content width.
    for (const QLabel* label : recorder.window()->findChildren<QLabel*>())
        if (label->text() == recorder.window()->currentText())
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                      label->contentsRect().width());
    test::saveShot(*recorder.window(), QStringLiteral("recorder-unusable-key"));
}

TEST_F(ShortcutRecorderTest, EscapeAndCancelCloseWithoutChangingAnything) {
    showActive();
    // Escape hides the window asynchronously, hence the wait.
    press(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !recorder.window()->isVisible(); }, 5000));
    EXPECT_FALSE(recorder.isListening());

    QWidget* const window = recorder.window();
    showActive();
    // Showing again returns the same window object, not a new one.
    EXPECT_EQ(recorder.window(), window) << "the window is reused";
    recorder.window()->cancelButton()->click();
    // A click on Cancel hides the window at once, unlike Escape.
    EXPECT_FALSE(recorder.window()->isVisible());
    EXPECT_TRUE(applied.isEmpty());
    EXPECT_EQ(settings.shortcut(), Shortcut::defaultShortcut());
}

TEST_F(ShortcutRecorderTest, ResetGoesThroughTheSamePathAndCanBeRefused) {
    // The app is moved to code 40 with control and option (shown as Ctrl+Alt+K) and that is
    // grabbed instead. The grabber then holds Shift+Super+V (masks 1|64), which is the default
    // shortcut.
    settings.setShortcut({40, Shortcut::controlKey | Shortcut::optionKey});
    hotKeys.unregisterShortcut(*current);
    current = hotKeys.registerShortcut(settings.shortcut(), [] {});
    holdElsewhere("v", kXShift | kXSuper);
    showActive();
    EXPECT_EQ(recorder.window()->currentText(), QStringLiteral("Ctrl+Alt+K"));
    // Reset passes the default to apply just like a recorded key, so the same refusal and rollback
    // apply.
    recorder.window()->resetButton()->click();
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(applied[0], Shortcut::defaultShortcut());
    EXPECT_EQ(recorder.window()->messageText(),
              QStringLiteral("Super+Shift+V is taken by another app. Try a different one."));
    EXPECT_EQ(settings.shortcut(), (Shortcut{40, Shortcut::controlKey | Shortcut::optionKey}));

    grabber.kill();
    grabber.waitForFinished(3000);
    // The X server lets go of the other client's grab only once it has noticed that client is
    // gone, which can come a moment after the process has ended.
    for (int waited = 0; waited < 10000; waited += 100) {
        recorder.window()->resetButton()->click();
        if (settings.shortcut() == Shortcut::defaultShortcut())
            break;
        QTest::qWait(100);
    }
    EXPECT_EQ(settings.shortcut(), Shortcut::defaultShortcut());
    EXPECT_FALSE(recorder.window()->isVisible());
}

// Keys pressed while another window is active reach that window; the recorder neither records them
// nor closes on Escape.
TEST_F(ShortcutRecorderTest, KeysOfAnotherWindowAreNotCaptured) {
    showActive();
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 10000));
    press(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    press(Qt::Key_Escape);
    EXPECT_TRUE(applied.isEmpty());
    EXPECT_TRUE(recorder.window()->isVisible());
    EXPECT_TRUE(recorder.isListening());

    // Closed with its close button it stays inert, and the next show listens again.
    recorder.window()->close();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 10000));
    press(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(applied.isEmpty());
    showActive();
    press(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(applied.size(), 1);
}

TEST_F(ShortcutRecorderTest, WithoutGlobalShortcutsItShowsHowToBindTheCommandInstead) {
    using shortcutBinding::Status;
    // GNOME in XDG_CURRENT_DESKTOP is meant to pick the GNOME binding steps shown in the window.
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    Status status = Status::inForce;
    // shortcutStatus is replaced so the test decides the answer. refresh() makes the open window
    // re-read it without being reopened.
    recorder.shortcutStatus = [&] { return status; };
    showActive();
    ShortcutRecorderView& window = *recorder.window();
    EXPECT_FALSE(window.showsBinding());

    // The portal's answer comes while the window is open: it changes at once.
    status = Status::notOffered;
    recorder.refresh();
    EXPECT_TRUE(window.showsBinding());
    EXPECT_EQ(window.titleText(), QStringLiteral("Set the key in your desktop"));
    EXPECT_EQ(window.currentText(), QStringLiteral("varnet toggle"));
    const QStringList gnome = shortcutBinding::steps(shortcutBinding::Desktop::gnome);
    // The steps are numbered in the message; the last GNOME step is the third.
    EXPECT_TRUE(window.messageText().endsWith("3. " + gnome.last()))
        << window.messageText().toStdString();
    EXPECT_TRUE(window.messageText().contains(
        "1. Open Settings → Keyboard → View and Customize Shortcuts → Custom Shortcuts"));
    EXPECT_EQ(window.resetButton()->text(), QStringLiteral("Copy Command"));
    EXPECT_EQ(window.cancelButton()->text(), QStringLiteral("Close"));
    // Gives the relaid-out window a moment to settle before the picture is taken.
    QTest::qWait(100);
    test::saveShot(window, QStringLiteral("recorder-binding"));

    // Keys are not recorded here; the buttons still answer the keyboard.
    press(Qt::Key_Y, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(applied.isEmpty());
    // In this mode the reset button copies the command to the clipboard and never calls apply.
    window.resetButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("varnet toggle"));
    EXPECT_TRUE(applied.isEmpty()) << "the button copies instead of resetting";

    // Escape closes it; opened again it still shows the binding.
    press(Qt::Key_Escape);
    // Escape hides the window at once here; showing it again keeps the binding view because the
    // status is still notOffered.
    EXPECT_FALSE(window.isVisible());
    showActive();
    EXPECT_TRUE(recorder.window()->showsBinding());
    qunsetenv("XDG_CURRENT_DESKTOP");
}

} // namespace
} // namespace varnet
