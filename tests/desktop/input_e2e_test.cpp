/*
 * End-to-end tests of the global shortcut and of pasting back into the previous window, driven by
 * xdotool key presses on the test's X display. InputTest adds helpers that start peer programs
 * built next to the test binary, that keep each client's stdout and stderr in m_output per
 * process, that write a settings file before launch, and that count "panel toggled" log lines.
 * Some tests hold a key with a key_grabber peer to see how the app reacts when its shortcut is
 * taken. PasteBackTest drives paste_driver against paste_target windows.
 */
#include "desktop/desktop_test.h"
#include "support/virtual_display.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

using varnet::test::DesktopTest;

namespace {

class InputTest : public DesktopTest {
protected:
    // Peer programs are looked up in the test executable's own folder.
    static QString peer(const char* name) {
        return QCoreApplication::applicationDirPath() + "/" + QString::fromLatin1(name);
    }
    // Waits until a client printed a line containing the text; stdout and stderr alike.
    bool waitForOutput(QProcess* client, const QString& text, int timeoutMs = 10000) {
        return waitUntil(
            [&] {
                // Output builds up per client, so text printed before the wait started still
                // counts, and a later wait for the same text returns at once.
                m_output[client] +=
                    client->readAllStandardOutput() + client->readAllStandardError();
                return QString::fromUtf8(m_output[client]).contains(text);
            },
            timeoutMs);
    }
    QString output(QProcess* client) {
        m_output[client] += client->readAllStandardOutput() + client->readAllStandardError();
        return QString::fromUtf8(m_output[client]);
    }
    // Counts across the whole log, including earlier launches, so tests compare against absolute
    // totals.
    int toggles() { return int(logLines().filter("panel toggled").size()); }
    void writeSettings(const QByteArray& text) {
        const QString dir = QDir(configHome()).filePath("org.varnet.Varnet");
        QDir().mkpath(dir);
        QFile file(dir + "/settings.ini");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Starts a key_grabber client that holds keysym with the given modifier mask, then waits for
    // it to report "grabbed" so the key is taken before the next step. A failed wait is only an
    // EXPECT, so the test continues.
    QProcess* grabElsewhere(const char* keysym, const char* mask) {
        QProcess* grabber = startClient(peer("key_grabber"), {keysym, mask});
        EXPECT_TRUE(waitForOutput(grabber, "grabbed")) << output(grabber).toStdString();
        return grabber;
    }
    // An ASSERT in this void helper ends only the helper, so the calling test keeps running after
    // a failed press.
    void press(const char* keys) { ASSERT_EQ(run("xdotool", {"key", keys}), 0); }

    std::map<QProcess*, QByteArray> m_output;
};

TEST_F(InputTest, DefaultShortcutFiresWhateverTheLockKeys) {
    launch();
    // Each press is a separate xdotool run that returns once the keys are sent; the toggle is then
    // polled because the app handles it asynchronously.
    press("shift+super+v");
    ASSERT_TRUE(waitUntil([&] { return toggles() == 1; }));
    // Caps Lock and Num Lock on: the grab still matches.
    press("Caps_Lock");
    press("Num_Lock");
    press("shift+super+v");
    ASSERT_TRUE(waitUntil([&] { return toggles() == 2; }));
    // Other combinations of the key are left to the focused application.
    press("super+v");
    press("shift+v");
    // A toggle that should not happen cannot be polled for, so the test waits a fixed 300 ms
    // before checking that the count stayed at 2.
    QThread::msleep(300);
    EXPECT_EQ(toggles(), 2);
    EXPECT_EQ(terminateApp(), 0);
}

TEST_F(InputTest, HoldingTheShortcutTogglesOnce) {
    launch();
    ASSERT_EQ(run("xdotool", {"keydown", "shift", "super", "v"}), 0);
    QThread::msleep(1200); // long enough for the key to repeat
    ASSERT_EQ(run("xdotool", {"keyup", "v", "super", "shift"}), 0);
    // The check of >= 1 allows for extra toggles while waiting. The exact count of 2 is checked
    // only after one more press and a 200 ms pause, so a repeat that had toggled would show up as
    // 3.
    ASSERT_TRUE(waitUntil([&] { return toggles() >= 1; }));
    press("shift+super+v");
    ASSERT_TRUE(waitUntil([&] { return toggles() >= 2; }));
    QThread::msleep(200);
    EXPECT_EQ(toggles(), 2);
}

TEST_F(InputTest, StoredShortcutIsTheOneRegistered) {
    // The test expects ctrl+alt+space to toggle and the default shift+super+v not to, so the
    // stored shortcut replaces the default rather than adding to it.
    writeSettings("[General]\nhotKeyCode=49\nhotKeyModifiers=6144\n");
    launch();
    press("ctrl+alt+space");
    EXPECT_TRUE(waitUntil([&] { return toggles() == 1; }));
    press("shift+super+v");
    QThread::msleep(300);
    EXPECT_EQ(toggles(), 1);
}

TEST_F(InputTest, ShortcutHeldElsewhereAtLaunchIsLoggedAndTheAppRuns) {
    QProcess* grabber = grabElsewhere("v", "0x41"); // Shift+Super
    launch();
    // The app logs the failed registration and a note, and then keeps running; the later key press
    // reaches the grabber, not the app.
    EXPECT_TRUE(waitForLog("failed to register hotkey, status 10"));
    EXPECT_TRUE(waitForLog("hotkey ⇧⌘V unavailable; menu bar item still works"));
    press("shift+super+v");
    EXPECT_TRUE(waitForOutput(grabber, "pressed"));
    EXPECT_EQ(toggles(), 0);
    EXPECT_TRUE(appRunning());
}

TEST_F(InputTest, BareStoredKeyIsNotGrabbed) {
    // A stored key code with no modifiers, which the app logs as unavailable instead of grabbing.
    writeSettings("[General]\nhotKeyCode=9\n");
    launch();
    EXPECT_TRUE(waitForLog("hotkey V unavailable; menu bar item still works"));
    // Nobody else is kept from grabbing the plain key.
    QProcess* grabber = grabElsewhere("v", "0");
    press("v");
    EXPECT_TRUE(waitForOutput(grabber, "pressed"));
    EXPECT_EQ(toggles(), 0);
}

TEST_F(InputTest, RefusedNewShortcutKeepsTheOldOneAndAnAcceptedOneReplacesIt) {
    // Ctrl+Alt+Space is taken by another client first, so applying that shortcut below is expected
    // to be refused.
    grabElsewhere("space", "0xc"); // Ctrl+Alt
    // Here the app runs inside the shell_driver peer instead of through launch, so its log is read
    // from the driver's output via shellToggles rather than from logLines.
    QProcess* shell = startClient(peer("shell_driver"), {});
    ASSERT_TRUE(waitForOutput(shell, "launch finished", 20000)) << output(shell).toStdString();
    const auto shellToggles = [&] { return int(output(shell).count("panel toggled")); };

    // After a refused apply, the old default shortcut still toggles and nothing about the key is
    // written to settings.ini.
    shell->write("apply 49 6144\n");
    ASSERT_TRUE(waitForOutput(shell, "apply false"));
    press("shift+super+v");
    EXPECT_TRUE(waitUntil([&] { return shellToggles() == 1; })) << output(shell).toStdString();
    const QString file = QDir(configHome()).filePath("org.varnet.Varnet/settings.ini");
    // Reads the settings file afresh on each call; a missing file reads as empty.
    auto stored = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    EXPECT_FALSE(stored().contains("hotKeyCode")) << stored().toStdString();

    // An accepted apply is written to the settings at once, before any key is pressed.
    shell->write("apply 0 4096\n"); // ⌃A
    ASSERT_TRUE(waitForOutput(shell, "apply true"));
    EXPECT_TRUE(stored().contains("hotKeyCode=0")) << stored().toStdString();
    EXPECT_TRUE(stored().contains("hotKeyModifiers=4096"));
    press("ctrl+a");
    EXPECT_TRUE(waitUntil([&] { return shellToggles() == 2; }));
    // The former shortcut was released.
    QProcess* grabber = grabElsewhere("v", "0x41");
    press("shift+super+v");
    EXPECT_TRUE(waitForOutput(grabber, "pressed"));
    EXPECT_EQ(shellToggles(), 2);
}

// pasteInto starts the target first and then the driver, which reports the window it remembered.
// Only after that does a second window come to the front, so the paste has to reach the remembered
// window, not the one in front.
class PasteBackTest : public InputTest {
protected:
    // Remembers the target window, lets another window take the front, then picks the stored
    // rich-text item; the target's output after the paste.
    QString pasteInto(const char* mode) {
        QProcess* target = startClient(peer("paste_target"), {"Target"});
        EXPECT_TRUE(waitForOutput(target, "ready")) << output(target).toStdString();
        QProcess* driver = startClient(peer("paste_driver"), {mode, "wait"});
        EXPECT_TRUE(waitForOutput(driver, "target=paste_target")) << output(driver).toStdString();
        QProcess* other = startClient(peer("paste_target"), {"Other"});
        EXPECT_TRUE(waitForOutput(other, "ready"));
        driver->write("go\n");
        EXPECT_TRUE(waitForOutput(driver, "sent ⌘V to paste_target"))
            << output(driver).toStdString();
        EXPECT_TRUE(waitForOutput(driver, "pasted"));
        // The result of this wait is not checked; callers check the returned output instead.
        waitForOutput(target, "text=Bold words");
        EXPECT_FALSE(output(other).contains("text=")) << "pasted into the wrong window";
        return output(target);
    }
};

TEST_F(PasteBackTest, PickedItemLandsInThePreviousWindowWithItsFormatting) {
    EXPECT_TRUE(pasteInto("formatted").contains("text=Bold words|bold=1"));
}

TEST_F(PasteBackTest, PlainTextModePastesOnlyThePlainText) {
    const QString text = pasteInto("plain");
    EXPECT_TRUE(text.contains("text=Bold words|bold=0")) << text.toStdString();
    EXPECT_FALSE(text.contains("bold=1")) << text.toStdString();
}

TEST_F(PasteBackTest, RememberedWindowThatClosedLeavesThePasteToTheWindowInFront) {
    QProcess* target = startClient(peer("paste_target"), {"Target"});
    ASSERT_TRUE(waitForOutput(target, "ready"));
    // The remembered window is this one, started after Target; once it is killed, Target is the
    // window left in front.
    QProcess* doomed = startClient(peer("paste_target"), {"Doomed"});
    ASSERT_TRUE(waitForOutput(doomed, "ready"));
    QProcess* driver = startClient(peer("paste_driver"), {"plain", "wait"});
    ASSERT_TRUE(waitForOutput(driver, "target=paste_target"));
    // The remembered window goes away before the pick.
    doomed->kill();
    doomed->waitForFinished();
    // The pause lets the server and window manager register the closed window before the pick.
    QThread::msleep(300);
    driver->write("go\n");
    EXPECT_TRUE(waitForOutput(driver, "pasted")) << output(driver).toStdString();
    EXPECT_TRUE(waitForOutput(target, "text=Bold words|bold=0")) << output(target).toStdString();
}

TEST_F(PasteBackTest, ModifiersStillHeldFromTheShortcutDoNotChangeTheChord) {
    QProcess* target = startClient(peer("paste_target"), {"Target"});
    ASSERT_TRUE(waitForOutput(target, "ready"));
    QProcess* driver = startClient(peer("paste_driver"), {"plain", "wait"});
    ASSERT_TRUE(waitForOutput(driver, "target=paste_target"));
    // Shift and Super of ⇧⌘V are still down when the paste is pressed.
    ASSERT_EQ(run("xdotool", {"keydown", "shift", "super"}), 0);
    driver->write("go\n");
    EXPECT_TRUE(waitForOutput(driver, "pasted"));
    EXPECT_TRUE(waitForOutput(target, "text=Bold words|bold=0")) << output(target).toStdString();
    // Releases the held modifiers, and its exit code is not checked. EXPECT failures above do not
    // skip this line, since they do not return.
    run("xdotool", {"keyup", "shift", "super"});
}

TEST_F(PasteBackTest, WithoutXTestThePickStaysOnTheClipboard) {
    // A display of its own whose server offers no XTest.
    QProcess xvfb;
    // This second server belongs to the test, not the fixture, so the test kills it by hand at the
    // end.
    const QString display = varnet::test::startXvfb(xvfb, {"-extension", "XTEST"});
    ASSERT_FALSE(display.isEmpty());
    QProcessEnvironment env = environment();
    env.insert("DISPLAY", display);

    QProcess driver;
    driver.setProcessEnvironment(env);
    driver.setProcessChannelMode(QProcess::MergedChannels);
    driver.start(peer("paste_driver"), {"formatted"});
    QByteArray log;
    // The driver's log is collected until it reports the item was left on the clipboard; it must
    // not report sending any key chord.
    EXPECT_TRUE(waitUntil([&] {
        log += driver.readAll();
        return log.contains("left on pasteboard");
    })) << log.toStdString();
    EXPECT_TRUE(log.contains("no accessibility permission; leaving item on pasteboard"));
    EXPECT_FALSE(log.contains("sent "));

    QProcess xclip;
    xclip.setProcessEnvironment(env);
    // xclip reads the clipboard of the display without XTest; its default output is the plain-text
    // form of the formatted item.
    xclip.start("xclip", {"-o", "-selection", "clipboard"});
    ASSERT_TRUE(xclip.waitForFinished(5000));
    EXPECT_EQ(xclip.readAllStandardOutput(), "Bold words");

    driver.kill();
    driver.waitForFinished();
    xvfb.kill();
    xvfb.waitForFinished();
}

} // namespace
