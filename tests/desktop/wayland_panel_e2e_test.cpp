#include "desktop/capture_desktop_test.h"
#include "support/headless_kwin.h"
#include "support/headless_sway.h"
#include "support/portal_fixture.h"
#include "support/session_clients.h"
#include "support/virtual_display.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>
#include <QRegularExpression>
#include <functional>
#include <optional>

using varnet::test::CaptureDesktopTest;

namespace varnet {
namespace {

using test::waitForOutput;

constexpr char kFloatRule[] =
    "for_window [app_id=\"org.varnet.Varnet\" title=\"Clipboard History\"] floating enable\n";

// The panel as sway's tree shows it.
struct SwayWindow {
    bool mapped = false;
    bool focused = false;
    bool floating = false;
    QRect rect;
    QRect output;
};

// The first window with the app id (and the title, when one is given).
void findWindow(const QJsonObject& node, const QString& appId, const QString& title, bool floating,
                const QRect& output, SwayWindow* found) {
    QRect outputRect = output;
    const auto rectOf = [](const QJsonObject& r) {
        return QRect(r["x"].toInt(), r["y"].toInt(), r["width"].toInt(), r["height"].toInt());
    };
    if (node["type"].toString() == "output")
        outputRect = rectOf(node["rect"].toObject());
    if (node["app_id"].toString() == appId &&
        (title.isEmpty() || node["name"].toString() == title)) {
        found->mapped = true;
        found->focused = node["focused"].toBool();
        found->floating = floating;
        found->rect = rectOf(node["rect"].toObject());
        found->output = outputRect;
        return;
    }
    for (const QJsonValue& child : node["nodes"].toArray())
        findWindow(child.toObject(), appId, title, floating, outputRect, found);
    for (const QJsonValue& child : node["floating_nodes"].toArray())
        findWindow(child.toObject(), appId, title, true, outputRect, found);
}

// The real binary in a sway session without an X display: the toolkit runs on Wayland, so the
// panel is a real window on the compositor. `varnet toggle` runs as the user would run it, and
// also from a key the compositor binds, as the unprivileged user sway runs as; the session
// bus lets that user in. Keys come from wtype's virtual keyboard, so they reach whichever
// window sway gave the focus.
class WaylandPanelTest : public CaptureDesktopTest {
protected:
    void SetUp() override {
        CaptureDesktopTest::SetUp();
        if (HasFatalFailure())
            return;
        QString error;
        ASSERT_TRUE(startBus(&error)) << error.toStdString();
        QProcessEnvironment swayEnvironment;
        swayEnvironment.insert("DBUS_SESSION_BUS_ADDRESS", m_busAddress);
        sway.setEnvironment(swayEnvironment);
        sway.extraConfig = QByteArray(kFloatRule) + "bindsym Mod4+Shift+v exec " +
                           QByteArray(VARNET_BINARY) + " toggle\n";
        ASSERT_TRUE(sway.start(&error)) << error.toStdString();
    }
    void TearDown() override {
        CaptureDesktopTest::TearDown();
        clients.killAll();
        sway.kill();
    }

    QProcessEnvironment waylandEnvironment() {
        QProcessEnvironment env = environment();
        env.insert("WAYLAND_DISPLAY", sway.socket());
        env.insert("DBUS_SESSION_BUS_ADDRESS", m_busAddress);
        env.remove("DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        return env;
    }
    // Varnet with no platform named: it chooses Wayland for itself.
    void launchOnSway() {
        QProcessEnvironment extra = waylandEnvironment();
        extra.insert("DISPLAY", "");
        extra.insert("QT_QPA_PLATFORM", "");
        extra.insert("QT_LOGGING_RULES",
                     "org.varnet.Varnet.panel.debug=true\norg.varnet.Varnet.feed.debug=true");
        launch(extra);
        ASSERT_TRUE(waitForLog("windows on " + sway.socket())) << dump().toStdString();
    }
    QProcess* start(const QString& program, const QStringList& arguments) {
        return clients.start(program, arguments);
    }
    int runOnSway(const QString& program, const QStringList& arguments,
                  QByteArray* output = nullptr, const QProcessEnvironment& extra = {}) {
        return clients.run(program, arguments, output, extra);
    }
    // As a launcher runs it, with the activation token it was given, if any.
    int toggle(const QString& activationToken = {}) {
        QProcessEnvironment extra;
        if (!activationToken.isEmpty())
            extra.insert("XDG_ACTIVATION_TOKEN", activationToken);
        return runOnSway(QStringLiteral(VARNET_BINARY), {"toggle"}, nullptr, extra);
    }
    int type(const QStringList& arguments) { return runOnSway("wtype", arguments); }
    // Types into whatever has the focus and waits for the panel's search to show as many
    // results: the search runs after a pause in typing, and Return picks what is shown.
    void search(const QString& text, int results) {
        const QString shown = QStringLiteral("refresh -> %1 items").arg(results);
        const auto count = [&] { return logLines().filter(shown).size(); };
        const qsizetype before = count();
        ASSERT_EQ(type({text}), 0);
        ASSERT_TRUE(waitUntil([&] { return count() > before; }, 20000)) << dump().toStdString();
    }

    // The panel, told from Varnet's other windows by its title.
    SwayWindow panel() { return window("org.varnet.Varnet", "Clipboard History"); }
    SwayWindow window(const QString& appId, const QString& title = {}) {
        SwayWindow found;
        QByteArray tree;
        if (swaymsg({"-t", "get_tree", "-r"}, &tree) != 0)
            return found;
        findWindow(QJsonDocument::fromJson(tree).object(), appId, title, false, {}, &found);
        return found;
    }
    // Talks to sway over its IPC socket; swaymsg's exit code.
    int swaymsg(const QStringList& arguments, QByteArray* output = nullptr) {
        const QString dir = QFileInfo(sway.socket()).absolutePath();
        const QStringList sockets = QDir(dir).entryList({"sway-ipc.*.sock"}, QDir::System);
        if (sockets.isEmpty())
            return -1;
        return runOnSway("swaymsg", QStringList{"-s", dir + "/" + sockets[0]} + arguments, output);
    }
    bool waitForPanel(bool shown) {
        return waitUntil([&] { return panel().mapped == shown; }, 20000);
    }
    // The panel is on screen with the keyboard focus, by the compositor's account and ours.
    void expectFocusedPanel() {
        ASSERT_TRUE(waitUntil([&] { return panel().focused; }, 20000)) << dump().toStdString();
        EXPECT_TRUE(waitForLog("panel has the keyboard focus", 20000)) << dump().toStdString();
    }
    // Copies the text with wl-copy and waits until it is the newest item.
    void copied(const QByteArray& text) {
        start("wl-copy", {"--foreground", "--", QString::fromUtf8(text)});
        waitForNewest(text);
    }
    QByteArray clipboard() {
        QByteArray text;
        runOnSway("wl-paste", {"--no-newline"}, &text);
        return text;
    }

    test::HeadlessSway sway;

private:
    // A session bus that every user may use: sway runs key bindings as its own user.
    bool startBus(QString* error) {
        if (!m_busDir.isValid())
            return false;
        QFile::setPermissions(m_busDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ExeOther);
        const QString socket = m_busDir.filePath("bus");
        QFile config(m_busDir.filePath("bus.conf"));
        if (!config.open(QIODevice::WriteOnly) ||
            config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                         "Configuration 1.0//EN\"\n"
                         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                         "<busconfig><type>session</type><listen>unix:path=" +
                         socket.toUtf8() +
                         "</listen><policy context=\"default\"><allow user=\"*\"/>"
                         "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                         "<allow own=\"*\"/></policy></busconfig>\n") < 0) {
            *error = "cannot write " + config.fileName();
            return false;
        }
        config.close();
        QProcess* bus = start("dbus-daemon", {"--config-file=" + config.fileName(), "--nofork"});
        if (!waitUntil([&] { return QFile::exists(socket); }, 10000)) {
            *error = "dbus-daemon did not start: " + QString::fromUtf8(bus->readAll());
            return false;
        }
        QFile::setPermissions(socket, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther);
        m_busAddress = "unix:path=" + socket;
        return true;
    }

    QTemporaryDir m_busDir{QDir::tempPath() + "/varnet-bus-XXXXXX"};
    QString m_busAddress;

protected:
    test::SessionClients clients{[this] { return waylandEnvironment(); }};
};

TEST_F(WaylandPanelTest, OpensFocusedFromTheCommandAndABoundKeyAndGoesWhenTheFocusGoes) {
    launchOnSway();
    copied("alpha from the history");
    copied("beta copied last");

    // A key sway binds to `varnet toggle`: the panel opens floating, with the keyboard focus,
    // and what is typed reaches its search field: the pick, on the clipboard, is the item
    // searched for.
    ASSERT_EQ(type({"-M", "logo", "-M", "shift", "-k", "v", "-m", "shift", "-m", "logo"}), 0);
    ASSERT_TRUE(waitForPanel(true)) << dump().toStdString() << sway.output().toStdString();
    expectFocusedPanel();
    const SwayWindow shown = panel();
    EXPECT_TRUE(shown.floating);
    // A floating window is centred on its output by sway.
    EXPECT_LE((shown.rect.center() - shown.output.center()).manhattanLength(), 4)
        << shown.rect.x() << "," << shown.rect.y() << " on " << shown.output.width() << "x"
        << shown.output.height();
    search("alpha", 1);
    ASSERT_EQ(type({"-k", "Return"}), 0);
    EXPECT_TRUE(waitForPanel(false)) << dump().toStdString();
    EXPECT_TRUE(waitUntil([&] { return clipboard() == "alpha from the history"; }))
        << clipboard().toStdString() << dump().toStdString();

    // `varnet toggle` opens it focused again, also with a token the compositor does not know
    // (which never shows in the log); Escape closes it.
    ASSERT_EQ(toggle("launcher-token-not-for-the-log"), 0);
    ASSERT_TRUE(waitForPanel(true)) << dump().toStdString();
    expectFocusedPanel();
    EXPECT_FALSE(dump().contains("launcher-token-not-for-the-log"));
    ASSERT_EQ(type({"-k", "Escape"}), 0);
    EXPECT_TRUE(waitForPanel(false)) << dump().toStdString();

    // Another window taking the focus closes it.
    ASSERT_EQ(toggle(), 0);
    ASSERT_TRUE(waitForPanel(true)) << dump().toStdString();
    expectFocusedPanel();
    QProcess* other = start(QStringLiteral(WAYLAND_WINDOW), {"org.example.Other"});
    ASSERT_TRUE(waitForOutput(other, "shown")) << other->readAllStandardError().toStdString();
    EXPECT_TRUE(waitForPanel(false)) << dump().toStdString();

    // A second toggle closes what the first opened.
    ASSERT_EQ(toggle(), 0);
    ASSERT_TRUE(waitForPanel(true)) << dump().toStdString();
    ASSERT_EQ(toggle(), 0);
    EXPECT_TRUE(waitForPanel(false)) << dump().toStdString();
    EXPECT_TRUE(appRunning());
}

TEST_F(WaylandPanelTest, OpensCentredOnTheOutputInFocus) {
    launchOnSway();
    // A second output to the right of the first, and the focus on it.
    ASSERT_EQ(swaymsg({"create_output"}), 0);
    ASSERT_EQ(swaymsg({"output", "HEADLESS-2", "position", "1280", "0"}), 0);
    ASSERT_EQ(swaymsg({"focus", "output", "HEADLESS-2"}), 0);
    ASSERT_EQ(toggle(), 0);
    ASSERT_TRUE(waitForPanel(true)) << dump().toStdString();
    expectFocusedPanel();
    const SwayWindow shown = panel();
    EXPECT_GE(shown.output.x(), 1280);
    EXPECT_LE((shown.rect.center() - shown.output.center()).manhattanLength(), 4)
        << shown.rect.x() << "," << shown.rect.y() << " on an output at " << shown.output.x();
}

// The browser's size and its window's, from each "panel content WxH in a AxB window" line.
struct PanelLayout {
    QSize content;
    QSize window;
};

std::vector<PanelLayout> panelLayouts(const QStringList& lines) {
    static const QRegularExpression line(R"(panel content (\d+)x(\d+) in a (\d+)x(\d+) window)");
    std::vector<PanelLayout> layouts;
    for (const QString& text : lines)
        if (const auto match = line.match(text); match.hasMatch())
            layouts.push_back({{match.captured(1).toInt(), match.captured(2).toInt()},
                               {match.captured(3).toInt(), match.captured(4).toInt()}});
    return layouts;
}

TEST_F(WaylandPanelTest, ThePanelFillsWhateverSizeTheCompositorGivesIt) {
    launchOnSway();
    ASSERT_EQ(toggle(), 0);
    ASSERT_TRUE(waitForPanel(true)) << dump().toStdString();
    expectFocusedPanel();
    const QString panelWindow = R"([app_id="org.varnet.Varnet" title="Clipboard History"])";
    // Tiled, as without the rule, then floated again.
    const struct {
        const char* name;
        QStringList commands;
        std::function<bool(const QSize&)> wanted;
    } steps[] = {
        // Laid out for the tiled size, and that size committed as sway shows it, so that
        // floating it again is not mixed up with the tiled configure still on its way.
        {"tiled",
         {panelWindow + " floating disable"},
         [this](const QSize& window) {
             return window.width() > 1000 && panel().rect.width() > 1000;
         }},
        // The rule added and sway reloaded: floating again. Sway gives it back the panel's own
        // size, or, when its configure leaves the size to the window, the panel keeps the one it
        // has; either way it is laid out for the window it is in (checked below).
        {"floating again",
         {panelWindow + " floating enable"},
         [this](const QSize&) { return panel().floating; }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        for (const QString& command : step.commands)
            ASSERT_EQ(swaymsg({command}), 0) << command.toStdString();
        std::optional<PanelLayout> last;
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto layouts = panelLayouts(logLines());
                if (layouts.empty() || !step.wanted(layouts.back().window))
                    return false;
                last = layouts.back();
                return true;
            },
            20000))
            << dump().toStdString();
        // The browser fills the window, less the same margin (for the shadows) on every side.
        const int marginX = last->window.width() - last->content.width();
        const int marginY = last->window.height() - last->content.height();
        EXPECT_EQ(marginX, marginY);
        EXPECT_TRUE(marginX == 0 || marginX == 2 * 64) << marginX;
        EXPECT_EQ(panel().mapped, true);
    }
}

TEST_F(WaylandPanelTest, ThePreviewOpensInsideThePanelWhichKeepsTheFocus) {
    launchOnSway();
    copied("a line to look at closely");
    ASSERT_EQ(toggle(), 0);
    ASSERT_TRUE(waitForPanel(true)) << dump().toStdString();
    expectFocusedPanel();

    // Space with an empty search shows the preview: a popup of the panel, never a window sway
    // would tile or give the focus (which would close the panel and the preview with it).
    ASSERT_EQ(type({"-k", "space"}), 0);
    ASSERT_TRUE(waitForLog("preview shown as a popup of the panel", 20000)) << dump().toStdString();
    const auto panelLosesOut = [&] {
        const SwayWindow shown = panel();
        return !shown.mapped || !shown.focused || window("org.varnet.Varnet", "Preview").mapped;
    };
    EXPECT_FALSE(waitUntil(panelLosesOut, 1500)) << dump().toStdString();
    if (const QString shots = qEnvironmentVariable("VARNET_SHOTS"); !shots.isEmpty())
        runOnSway("grim", {shots + "/preview-on-sway.png"});

    // Escape hides the preview and leaves the panel open and focused; a second one closes it.
    ASSERT_EQ(type({"-k", "Escape"}), 0);
    EXPECT_FALSE(waitUntil(panelLosesOut, 1500)) << dump().toStdString();
    ASSERT_EQ(type({"-k", "Escape"}), 0);
    EXPECT_TRUE(waitForPanel(false)) << dump().toStdString();

    // Closing the panel while the preview shows takes the preview with it, and both come back.
    ASSERT_EQ(toggle(), 0);
    ASSERT_TRUE(waitForPanel(true)) << dump().toStdString();
    expectFocusedPanel();
    ASSERT_EQ(type({"-k", "space"}), 0);
    ASSERT_TRUE(waitUntil(
        [&] { return logLines().filter("preview shown as a popup of the panel").size() >= 2; },
        20000))
        << dump().toStdString();
    ASSERT_EQ(toggle(), 0);
    EXPECT_TRUE(waitForPanel(false)) << dump().toStdString();
    ASSERT_EQ(toggle(), 0);
    ASSERT_TRUE(waitForPanel(true)) << dump().toStdString();
    expectFocusedPanel();
    EXPECT_TRUE(appRunning()) << dump().toStdString();
}

TEST_F(WaylandPanelTest, SearchAndReturnPasteThePickIntoTheWindowUnderThePanel) {
    launchOnSway();
    ASSERT_TRUE(waitForLog("paste keystrokes through the compositor's virtual keyboard"))
        << dump().toStdString();
    copied("the needle in the history");
    copied("a later copy");
    QProcess* field = start(QStringLiteral(WAYLAND_WINDOW), {"org.example.Editor", "--text-field"});
    ASSERT_TRUE(waitForOutput(field, "focused", 30000))
        << field->readAllStandardError().toStdString();
    ASSERT_TRUE(waitUntil([&] { return window("org.example.Editor").focused; }, 20000));

    ASSERT_EQ(toggle(), 0);
    ASSERT_TRUE(waitForPanel(true)) << dump().toStdString();
    expectFocusedPanel();
    search("needle", 1);
    ASSERT_EQ(type({"-k", "Return"}), 0);
    EXPECT_TRUE(waitForOutput(field, "text the needle in the history"))
        << field->peek(1 << 20).toStdString() << dump().toStdString();
    EXPECT_TRUE(field->peek(1 << 20).contains("key Ctrl+V")) << field->peek(1 << 20).toStdString();
    EXPECT_TRUE(waitForLog("sent ⌘V to org.example.Editor")) << dump().toStdString();
    // The letters typed into the search went to the panel, not to the text field.
    EXPECT_FALSE(field->peek(1 << 20).contains("text n")) << field->peek(1 << 20).toStdString();
    EXPECT_TRUE(waitForPanel(false));
    EXPECT_TRUE(window("org.example.Editor").focused);
}

// The real binary in a KWin session with its XWayland: the toolkit runs on the X display there,
// where KWin honours what the panel asks (its place, above other windows, out of the taskbar),
// and the clipboard still comes through data-control on our own Wayland connection.
class KwinPanelTest : public CaptureDesktopTest {
protected:
    void SetUp() override {
        CaptureDesktopTest::SetUp();
        if (HasFatalFailure())
            return;
        QString error;
        ASSERT_TRUE(portal.startBus(&error)) << error.toStdString();
        kwin.xwayland = withXWayland();
        ASSERT_TRUE(kwin.start(&error)) << error.toStdString();
    }
    void TearDown() override {
        CaptureDesktopTest::TearDown();
        clients.killAll();
        kwin.kill();
    }
    QProcess* startOnKwin(const QString& program, const QStringList& arguments) {
        return clients.start(program, arguments);
    }
    virtual bool withXWayland() const { return true; }
    // Varnet with no platform named, so that it chooses for itself.
    void launchOnKwin() {
        QProcessEnvironment extra = kwinEnvironment();
        extra.insert("QT_QPA_PLATFORM", "");
        extra.insert("QT_LOGGING_RULES", "org.varnet.Varnet.panel.debug=true");
        launch(extra);
    }
    int toggle() { return clients.run(QStringLiteral(VARNET_BINARY), {"toggle"}); }
    int count(const QString& line) { return int(logLines().filter(line).size()); }
    QProcessEnvironment kwinEnvironment() {
        QProcessEnvironment env = environment();
        env.insert("WAYLAND_DISPLAY", kwin.socket());
        env.insert("DISPLAY", kwin.xDisplay());
        if (!kwin.xAuthority().isEmpty())
            env.insert("XAUTHORITY", kwin.xAuthority());
        env.insert("DBUS_SESSION_BUS_ADDRESS", portal.busAddress());
        return env;
    }
    QByteArray xdotool(const QStringList& arguments) {
        QByteArray output;
        clients.run("xdotool", arguments, &output);
        return output.trimmed();
    }
    // The panel's X window while it is mapped; empty otherwise.
    QByteArray panelWindow() {
        return xdotool({"search", "--onlyvisible", "--name", "^Clipboard History$"});
    }

    test::PortalFixture portal;
    test::HeadlessKwin kwin;
    test::SessionClients clients{[this] { return kwinEnvironment(); }};
};

TEST_F(KwinPanelTest, ToggleOpensThePanelCentredFocusedAndAboveAndAnotherWindowClosesIt) {
    launchOnKwin();
    ASSERT_TRUE(waitForLog("windows through KWin's XWayland")) << dump().toStdString();
    ASSERT_TRUE(waitForLog("session: Wayland on " + kwin.socket())) << dump().toStdString();

    ASSERT_EQ(toggle(), 0) << dump().toStdString();
    QByteArray window;
    ASSERT_TRUE(waitUntil([&] { return !(window = panelWindow()).isEmpty(); }, 20000))
        << dump().toStdString();
    // KWin made it the active window, and the panel saw the focus arrive.
    EXPECT_TRUE(waitUntil([&] { return xdotool({"getactivewindow"}) == window; }, 20000));
    EXPECT_TRUE(waitForLog("panel has the keyboard focus", 20000)) << dump().toStdString();
    // Centred across the 1280 pixels of the output.
    const QByteArray geometry = xdotool({"getwindowgeometry", window});
    const QRegularExpression numbers(
        QStringLiteral("Position: (\\d+),(\\d+).*Geometry: (\\d+)x(\\d+)"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = numbers.match(QString::fromUtf8(geometry));
    ASSERT_TRUE(match.hasMatch()) << geometry.toStdString();
    EXPECT_NEAR(match.captured(1).toInt() + match.captured(3).toInt() / 2, 640, 4)
        << geometry.toStdString();

    // KWin keeps it above other windows and out of the taskbar, as its window state says.
    QProcess xprop;
    xprop.setProcessEnvironment(kwinEnvironment());
    xprop.start("xprop", {"-id", QString::fromUtf8(window), "_NET_WM_STATE"});
    ASSERT_TRUE(xprop.waitForFinished(10000));
    const QByteArray state = xprop.readAllStandardOutput();
    EXPECT_TRUE(state.contains("_NET_WM_STATE_ABOVE")) << state.toStdString();
    EXPECT_TRUE(state.contains("_NET_WM_STATE_SKIP_TASKBAR")) << state.toStdString();

    xdotool({"key", "Escape"});
    EXPECT_TRUE(waitUntil([&] { return panelWindow().isEmpty(); }, 20000)) << dump().toStdString();

    // A Wayland window takes the focus from it, and the panel goes; toggled while that window
    // is in front, the panel takes the focus from it again.
    ASSERT_EQ(toggle(), 0) << dump().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !(window = panelWindow()).isEmpty(); }, 20000));
    QProcess* other = startOnKwin(QStringLiteral(WAYLAND_WINDOW), {"org.example.Other"});
    ASSERT_TRUE(other->waitForStarted(5000));
    EXPECT_TRUE(waitUntil([&] { return panelWindow().isEmpty(); }, 20000)) << dump().toStdString();
    ASSERT_EQ(toggle(), 0) << dump().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !(window = panelWindow()).isEmpty(); }, 20000));
    EXPECT_TRUE(waitUntil([&] { return xdotool({"getactivewindow"}) == window; }, 20000));
    EXPECT_TRUE(waitUntil([&] { return count("panel has the keyboard focus") == 3; }, 20000))
        << dump().toStdString();
}

// Without XWayland the panel is a Wayland window on KWin: KWin places it, and it follows the
// focus as KWin gives it.
class KwinWaylandPanelTest : public KwinPanelTest {
protected:
    bool withXWayland() const override { return false; }
};

TEST_F(KwinWaylandPanelTest, ToggleOpensTheFocusedPanelAndAnotherWindowClosesIt) {
    launchOnKwin();
    ASSERT_TRUE(waitForLog("windows on " + kwin.socket())) << dump().toStdString();
    const QString focused = QStringLiteral("panel has the keyboard focus");
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(toggle(), 0) << dump().toStdString();
        ASSERT_TRUE(waitUntil([&] { return count(focused) == round; }, 20000))
            << dump().toStdString();
        // A new window takes the focus from it, and the panel goes.
        QProcess* other = startOnKwin(QStringLiteral(WAYLAND_WINDOW),
                                      {QStringLiteral("org.example.Other%1").arg(round)});
        ASSERT_TRUE(other->waitForStarted(5000));
        ASSERT_TRUE(waitUntil([&] { return count("panel closed") == round; }, 20000))
            << dump().toStdString();
    }
}

} // namespace
} // namespace varnet
