/*
 * PanelE2ETest drives the panel through copies, key presses and window queries, and reads back the
 * results from the app's log and from the output of a paste_target client. copy waits for the app
 * to record each clipboard change before the next one. panelWindow, panelShown and activeWindow
 * look up windows by title with xdotool. Each test copies items first, then opens the panel with
 * the shortcut and waits for it to be mapped and focused before typing into it.
 */
#include "desktop/desktop_test.h"

#include <QCoreApplication>
#include <QThread>

using varnet::test::DesktopTest;

namespace {

// The panel as a user meets it: the real binary, copies made with xclip, keys pressed with
// xdotool, and a paste target window that was in front when the panel opened.
class PanelE2ETest : public DesktopTest {
protected:
    static QString peer(const char* name) {
        return QCoreApplication::applicationDirPath() + "/" + QString::fromLatin1(name);
    }
    // Unlike InputTest, the output of all clients goes into one buffer, so text printed by any
    // client satisfies the wait.
    bool waitForOutput(QProcess* client, const QString& text, int timeoutMs = 15000) {
        return waitUntil(
            [&] {
                m_output += client->readAllStandardOutput() + client->readAllStandardError();
                return QString::fromUtf8(m_output).contains(text);
            },
            timeoutMs);
    }
    void copy(const QString& text) {
        // Counts log lines of either kind before copying and waits for the total to grow, so the
        // copy is known to have been seen. Example: with 2 such lines before the copy, the wait
        // ends at 3.
        const int before = int(logLines().filter("feed: refresh").size() +
                               logLines().filter("inserted item").size());
        // The text is fed to xclip on stdin, and run closes stdin after writing so xclip can read
        // to the end.
        ASSERT_EQ(run("xclip", {"-selection", "clipboard", "-i"}, nullptr, 10000, text.toUtf8()),
                  0);
        ASSERT_TRUE(waitUntil([&] {
            return int(logLines().filter("feed: refresh").size() +
                       logLines().filter("inserted item").size()) > before;
        }));
        // xclip keeps serving the selection; the next copy replaces it.
        QThread::msleep(300);
    }
    void press(const char* keys) { ASSERT_EQ(run("xdotool", {"key", keys}), 0); }
    // Types with a 30 ms gap between keys.
    void type(const char* text) { ASSERT_EQ(run("xdotool", {"type", "--delay", "30", text}), 0); }
    // The panel window id, once it is mapped.
    QString panelWindow() {
        QByteArray out;
        // The wait's result is ignored; on time-out the last, empty search result gives an empty
        // id.
        waitUntil([&] {
            run("xdotool", {"search", "--onlyvisible", "--name", "^Clipboard History$"}, &out,
                3000);
            return !out.trimmed().isEmpty();
        });
        // Only the first id is used when several windows match.
        return QString::fromLatin1(out.trimmed().split('\n').value(0));
    }
    bool panelShown() {
        QByteArray out;
        run("xdotool", {"search", "--onlyvisible", "--name", "^Clipboard History$"}, &out, 3000);
        return !out.trimmed().isEmpty();
    }
    QString activeWindow() {
        QByteArray out;
        run("xdotool", {"getactivewindow"}, &out, 3000);
        return QString::fromLatin1(out.trimmed());
    }
    // Counts log lines containing "show(): ", one for each time the panel was shown.
    int shows() { return int(logLines().filter("show(): ").size()); }

    QByteArray m_output;
};

TEST_F(PanelE2ETest, ShortcutOpensTheFocusedPanelTypingFiltersAndReturnPastesIntoTheTarget) {
    launch();
    copy("alpha one");
    copy("beta two");
    copy("gamma three");
    QProcess* target = startClient(peer("paste_target"), {"Target"});
    ASSERT_TRUE(waitForOutput(target, "ready"));

    press("shift+super+v");
    // Focus has to be on the panel before typing, otherwise the keys would go to the target
    // window.
    const QString panel = panelWindow();
    ASSERT_FALSE(panel.isEmpty()) << "no panel window";
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == panel; })) << "the panel has no focus";

    type("beta");
    // Typing "beta" filters the three copies down to one, which the log reports; Return then
    // pastes that row and hides the panel.
    ASSERT_TRUE(waitForLog("refresh -> 1 items"));
    press("Return");
    EXPECT_TRUE(waitUntil([&] { return !panelShown(); }));
    EXPECT_TRUE(waitForOutput(target, "text=beta two")) << m_output.toStdString();
}

TEST_F(PanelE2ETest, EscapeClosesThePreviewThenThePanelAndAClickElsewhereClosesIt) {
    launch();
    copy("some text to preview");
    QProcess* other = startClient(peer("paste_target"), {"Elsewhere"});
    ASSERT_TRUE(waitForOutput(other, "ready"));

    press("shift+super+v");
    const QString first = panelWindow();
    ASSERT_FALSE(first.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == first; }));
    // Space opens a window titled Preview for the selected item.
    press("space");
    QByteArray preview;
    ASSERT_TRUE(waitUntil([&] {
        run("xdotool", {"search", "--onlyvisible", "--name", "^Preview$"}, &preview, 3000);
        return !preview.trimmed().isEmpty();
    })) << "no preview";
    press("Escape");
    EXPECT_TRUE(waitUntil([&] {
        QByteArray out;
        run("xdotool", {"search", "--onlyvisible", "--name", "^Preview$"}, &out, 3000);
        return out.trimmed().isEmpty();
    }));
    EXPECT_TRUE(panelShown()) << "the first Escape closes only the preview";
    press("Escape");
    EXPECT_TRUE(waitUntil([&] { return !panelShown(); }));

    // Open again, then click into the other window once the panel has the focus.
    press("shift+super+v");
    const QString panel = panelWindow();
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == panel; }));
    QByteArray geometry;
    run("xdotool", {"search", "--onlyvisible", "--name", "^Elsewhere$"}, &geometry, 3000);
    const QString elsewhere = QString::fromLatin1(geometry.trimmed().split('\n').value(0));
    ASSERT_FALSE(elsewhere.isEmpty());
    // Out of the panel's way in the top-left corner, then clicked a moment later, as a user
    // would.
    run("xdotool", {"windowmove", "--sync", elsewhere, "0", "0"});
    QThread::msleep(300);
    // Clicks at 60,80, inside the moved window, while the panel has the focus; the panel is
    // expected to hide itself when it loses the focus.
    run("xdotool", {"mousemove", "--sync", "60", "80", "click", "1"});
    // gtest evaluates the streamed message only on failure, so the lambda adds the mouse location
    // and window geometry to the report only then.
    EXPECT_TRUE(waitUntil([&] { return !panelShown(); }))
        << "a click elsewhere leaves it open; active " << activeWindow().toStdString() << ", panel "
        << panel.toStdString() << ", elsewhere " << elsewhere.toStdString() << ", " << [&] {
               QByteArray out;
               run("xdotool", {"getmouselocation"}, &out, 3000);
               run("xdotool", {"getwindowgeometry", elsewhere}, &out, 3000);
               return out.toStdString();
           }();
}

TEST_F(PanelE2ETest, CtrlPPinsForGoodAndCtrlBackspaceDeletes) {
    launch();
    copy("keep me");
    copy("throw me away");
    copy("newest");

    press("shift+super+v");
    ASSERT_FALSE(panelWindow().isEmpty());
    ASSERT_TRUE(waitForLog("refresh -> 3 items"));
    press("Down");
    press("ctrl+p"); // pins "throw me away", the second row
    // The log is expected to list ids 2, 3, 1: the pinned item first, then the rest newest first.
    ASSERT_TRUE(waitForLog("head=[2:text 3:text 1:text]"));
    press("Escape");
    ASSERT_TRUE(waitUntil([&] { return !panelShown(); }));

    // Still pinned after reopening: it stays first.
    press("shift+super+v");
    // A second show and a second matching head line show that the pin outlived closing the panel;
    // the count must reach 2 because the first such line was logged earlier.
    ASSERT_TRUE(waitUntil([&] { return shows() == 2; }));
    ASSERT_TRUE(
        waitUntil([&] { return logLines().filter("head=[2:text 3:text 1:text]").size() >= 2; }));
    // The selection starts at the top again; Ctrl+Backspace deletes the pinned first row.
    press("ctrl+BackSpace");
    // After the pinned item is deleted, the list holds ids 3 and 1.
    EXPECT_TRUE(waitForLog("refresh -> 2 items, head=[3:text 1:text]"));
}

TEST_F(PanelE2ETest, FollowsTheDesktopsColourSchemeFromThePortal) {
    // A session bus of the test's own with the appearance setting on it.
    QProcess* bus = startClient("dbus-daemon", {"--session", "--nofork", "--print-address"});
    ASSERT_TRUE(waitUntil([&] { return bus->canReadLine(); }));
    const QString address = QString::fromUtf8(bus->readLine()).trimmed();
    // Only the bus address is passed to launch; the other variables come from environment().
    QProcessEnvironment env;
    env.insert("DBUS_SESSION_BUS_ADDRESS", address);
    QProcess portal;
    QProcessEnvironment portalEnv = environment();
    portalEnv.insert("DBUS_SESSION_BUS_ADDRESS", address);
    portal.setProcessEnvironment(portalEnv);
    // The portal is a plain QProcess owned by the test, so it is killed by hand below rather than
    // in TearDown.
    portal.start(peer("appearance_portal"), {"1"});
    ASSERT_TRUE(waitForOutput(&portal, "ready"));

    launch(env);
    EXPECT_TRUE(waitForLog("colour scheme: dark"));
    // No light scheme may be logged at any point, which rules out an app that starts light and
    // switches to dark later.
    EXPECT_FALSE(logLines().join('\n').contains("colour scheme: light"));
    portal.kill();
    portal.waitForFinished(3000);
}

} // namespace
