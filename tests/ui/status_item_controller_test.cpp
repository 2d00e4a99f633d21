/*
 * Tests for StatusItemController's tray menu, its panel copy and its tray icon. The fixture builds
 * real stores, settings and a launch-at-login entry under a temporary home, uses a headless
 * workspace for the frontmost application and injects name and icon lookups for three installed
 * applications. describe() turns a menu into text lines, so most tests compare lines. Those lines
 * depend on the settings, the item count in the feed, the frontmost application, the shortcut
 * status and which callbacks are set. Menus are popped up and hidden around each read because the
 * feed is only observed while a menu is open.
 */
#include "ui/tray/status_item_controller.h"

#include "core/capture_filter.h"
#include "core/pasteboard_types.h"
#include "platform/headless/headless_desktop.h"
#include "platform/headless/memory_pasteboard.h"
#include "settings/launch_at_login.h"
#include "settings/settings.h"
#include "storage/blob_store.h"
#include "storage/history_store.h"
#include "support/temp_home.h"
#include "support/window_shots.h"
#include "ui/common/desktop_key_names.h"
#include "ui/panel/history_feed.h"
#include "ui/tray/clear_history_confirmation.h"

#include <QAbstractButton>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <gtest/gtest.h>
#include <map>

namespace varnet {
namespace {

// One line per entry: "[x] " or "[ ] " for check marks, "(off) " for disabled entries, the title,
// then "  <shortcut>" and "  ?<tooltip>" when present; submenus are "Title >" followed by their
// entries indented by four spaces.
QStringList describe(const QMenu& menu, const QString& indent = {}) {
    QStringList lines;
    for (const QAction* action : menu.actions()) {
        // Separators become "---" with the current indent, so nesting still shows.
        if (action->isSeparator()) {
            lines << indent + QStringLiteral("---");
            continue;
        }
        QString line = indent;
        // Checkable entries always get a box, checked or not, so unchecked options still show up
        // as options.
        if (action->isCheckable())
            line += action->isChecked() ? QStringLiteral("[x] ") : QStringLiteral("[ ] ");
        if (!action->isEnabled())
            line += QStringLiteral("(off) ");
        line += action->text();
        if (!action->shortcut().isEmpty())
            line += QStringLiteral("  ") + action->shortcut().toString(QKeySequence::NativeText);
        // A submenu's own tooltip is not written, and its entries follow one level deeper.
        if (action->menu()) {
            lines << line + QStringLiteral(" >");
            lines << describe(*action->menu(), indent + QStringLiteral("    "));
            continue;
        }
        // Qt reports an action's text as its tooltip when none is set, so only a distinct tooltip
        // is written.
        if (!action->toolTip().isEmpty() && action->toolTip() != action->text())
            line += QStringLiteral("  ?") + action->toolTip();
        lines << line;
    }
    return lines;
}

QIcon colourIcon(Qt::GlobalColor colour) {
    // A solid 48 × 48 colour lets a test tell which icon an entry got by sampling one pixel after
    // scaling.
    QPixmap pixmap(48, 48);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

class StatusMenuTest : public ::testing::Test {
protected:
    // The init list follows declaration order. workspace is default-built before controller, which
    // receives a reference to it along with the feed, settings and launch entry.
    StatusMenuTest()
        : blobs(home.dataHome() + "/blobs"), store(home.dataHome() + "/history.sqlite", blobs),
          feed(store, blobs, pasteboard),
          settings(std::make_unique<QSettings>(home.configHome() + "/settings.ini",
                                               QSettings::IniFormat),
                   CaptureFilter::defaultFilter().excludedBundleIDs),
          launchAtLogin(home.configHome() + "/autostart/org.varnet.Varnet.desktop",
                        QStringLiteral("/usr/bin/varnet")),
          controller(feed, settings, workspace, launchAtLogin,
                     {{"version", "1.4"}, {"build", "57"}}) {
        DesktopKeyNames::install();
        // Installed applications, as the source-app provider knows them.
        const std::map<QString, std::pair<QString, QIcon>> installed{
            {"org.gnome.TextEditor", {"Text Editor", colourIcon(Qt::blue)}},
            {"org.mozilla.firefox", {"firefox", colourIcon(Qt::red)}},
            {"com.example.Zeta", {"Zeta", colourIcon(Qt::green)}},
        };
        // Both lookups copy the map, so it outlives the constructor. Unknown identifiers give an
        // empty name or null icon, which the menu answers by showing the identifier itself.
        controller.appName = [installed](const QString& id) {
            const auto found = installed.find(id);
            return found == installed.end() ? QString() : found->second.first;
        };
        controller.appIcon = [installed](const QString& id) {
            const auto found = installed.find(id);
            return found == installed.end() ? QIcon() : found->second.second;
        };
    }

    void addItems(int count) {
        // The running copies counter makes every text differ from those of earlier calls.
        for (int i = 0; i < count; ++i)
            store.ingestSync({{{pasteboardType::string,
                                QByteArray("copied text ") + QByteArray::number(++copies)}},
                              std::nullopt,
                              QDateTime::currentDateTimeUtc()});
        // Waiting for the refresh makes the statistics line count the new items; the wait fails
        // the test after 5 s.
        auto refresh = feed.refresh();
        ASSERT_TRUE(QTest::qWaitFor([&] { return refresh.isFinished(); }, 5000));
    }

    // Opens the real menu, reads it and closes it again.
    QStringList open() {
        QMenu& menu = controller.menu();
        menu.popup(QPoint(10, 10));
        // The statistics line reads the feed, which is observed while the menu is open.
        EXPECT_TRUE(feed.isObserved());
        const QStringList lines = describe(menu);
        menu.hide();
        EXPECT_FALSE(feed.isObserved());
        return lines;
    }

    QAction* entry(const QString& title, QMenu* in = nullptr) {
        // Searches the top-level menu unless a submenu is given, matching the exact title, so
        // titles with a shortcut or tooltip still match. A null result means no entry has that
        // title.
        for (QAction* action : (in ? in : &controller.menu())->actions())
            if (action->text() == title)
                return action;
        return nullptr;
    }

    test::TempHome home;
    BlobStore blobs;
    HistoryStore store;
    MemoryPasteboard pasteboard;
    HistoryFeed feed;
    Settings settings;
    LaunchAtLogin launchAtLogin;
    int copies = 0;
    HeadlessWorkspace workspace;
    StatusItemController controller;
};

TEST_F(StatusMenuTest, DefaultStateInOrder) {
    // A set update callback is what makes "Check for Updates…" appear.
    controller.onCheckForUpdates = [] {};
    const QStringList lines = open();
    // The defaults: a 500-item limit, plain-text pasting on, no items, and no frontmost
    // application, so there is no Ignore Copies entry. The version line comes from the fixture's
    // values 1.4 and 57.
    const QStringList expected{
        "Show Clipboard History  Super+Shift+V",
        "Change Shortcut…",
        "---",
        "[ ] Pause Recording",
        "[ ] Launch at Login",
        "[x] Paste as Plain Text  ?What Return does. Shift-Return always does the opposite.",
        "History Limit >",
        "    [ ] 100 items",
        "    [ ] 250 items",
        "    [x] 500 items",
        "    [ ] 1000 items",
        "    [ ] 2000 items",
        "---",
        "(off) 0 items · " + QLocale().formattedDataSize(0, 1, QLocale::DataSizeSIFormat),
        "---",
        "Check for Updates…",
        "Report a Problem…",
        "(off) Version 1.4 (57)",
        "---",
        "Clear History…",
        "---",
        "Quit Varnet  Ctrl+Q",
    };
    EXPECT_EQ(lines, expected) << lines.join('\n').toStdString();
}

TEST_F(StatusMenuTest, EntriesFollowTheState) {
    struct Case {
        const char* name;
        Shortcut shortcut;
        int items;
        int maxItems;
        std::optional<QString> frontmost;
        QStringList ignored;
        bool launchAtLogin;
        // Lines that must be there, in this order, among the menu's lines.
        QStringList present;
        // Lines (or beginnings of lines) that must not be there.
        QStringList absent;
    };
    // Used by the case below whose shortcut has no menu key equivalent, so the first entry shows
    // no key.
    const Shortcut f1{122, Shortcut::cmdKey};
    const Case cases[] = {
        {"F1 has no menu key",
         f1,
         1,
         500,
         std::nullopt,
         {},
         false,
         {"Show Clipboard History", "(off) 1 item · "},
         {"Ignore Copies", "Ignored Apps"}},
        {"42 items, limit 100, login on",
         {},
         42,
         100,
         std::nullopt,
         {},
         true,
         {"[x] Launch at Login", "    [x] 100 items", "    [ ] 500 items", "(off) 42 items · "},
         {}},
        {"a limit none of the five",
         {},
         0,
         300,
         std::nullopt,
         {},
         false,
         {"    [ ] 100 items", "    [ ] 250 items", "    [ ] 500 items", "    [ ] 1000 items",
          "    [ ] 2000 items"},
         {"    [x]"}},
        {"frontmost application offered",
         {},
         0,
         500,
         "org.gnome.TextEditor",
         {},
         false,
         {"    [ ] 2000 items",
          "[ ] Ignore Copies from Text Editor  ?Copies made in Text Editor are not recorded.",
          "---"},
         {"Ignored Apps"}},
        {"frontmost application ignored",
         {},
         0,
         500,
         "org.gnome.TextEditor",
         {"org.gnome.TextEditor"},
         false,
         {"[x] Ignore Copies from Text Editor  ?Copies made in Text Editor are not recorded.",
          "Ignored Apps >", "    [x] Text Editor  ?Click to record copies from Text Editor again."},
         {}},
        {"frontmost is this application",
         {},
         0,
         500,
         "org.varnet.Varnet",
         {},
         false,
         {},
         {"Ignore Copies"}},
        {"frontmost is a password manager",
         {},
         0,
         500,
         "com.bitwarden.desktop",
         {},
         false,
         {},
         {"Ignore Copies"}},
        {"frontmost without a known name",
         {},
         0,
         500,
         "xterm",
         {},
         false,
         {"[ ] Ignore Copies from xterm  ?Copies made in xterm are not recorded."},
         {}},
        {"ignore list sorted by name, unknown ones by identifier",
         {},
         0,
         500,
         std::nullopt,
         {"com.example.Zeta", "org.mozilla.firefox", "net.gone.App", "org.gnome.TextEditor"},
         false,
         {"Ignored Apps >", "    [x] firefox  ?Click to record copies from firefox again.",
          "    [x] net.gone.App  ?Click to record copies from net.gone.App again.",
          "    [x] Text Editor  ?Click to record copies from Text Editor again.",
          "    [x] Zeta  ?Click to record copies from Zeta again."},
         {"Ignore Copies"}},
    };
    int itemsAdded = 0;
    // Cases run in order on shared state. Each one sets every setting again, but items are only
    // added up to the wanted count or cleared to zero. For example, 1 item, then 41 more to reach
    // 42, then a clear.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.setShortcut(c.shortcut);
        settings.setMaxItems(c.maxItems);
        settings.setIgnoredBundleIDs(QSet<QString>(c.ignored.begin(), c.ignored.end()));
        launchAtLogin.setEnabled(c.launchAtLogin);
        workspace.frontmost.reset();
        if (c.frontmost)
            workspace.frontmost = RunningApplication{*c.frontmost, 7, 70};
        // Counts only grow between cases that add items, so adding the difference reaches the
        // wanted total.
        if (c.items > itemsAdded) {
            addItems(c.items - itemsAdded);
            itemsAdded = c.items;
        }
        if (c.items == 0 && itemsAdded > 0) {
            // Clears the store, then waits for the feed to reload so the menu reads zero items.
            store.deleteAllSync(true);
            auto refresh = feed.refresh();
            ASSERT_TRUE(QTest::qWaitFor([&] { return refresh.isFinished(); }, 5000));
            itemsAdded = 0;
        }

        const QStringList lines = open();
        qsizetype at = 0;
        for (const QString& wanted : c.present) {
            // Searching starts after the previous match, so present lines must appear in the given
            // order.
            const auto found = std::find_if(lines.begin() + at, lines.end(), [&](const QString& l) {
                return l == wanted ||
                       (wanted.endsWith(QStringLiteral(" · ")) && l.startsWith(wanted));
            });
            ASSERT_NE(found, lines.end()) << "missing in order: " << wanted.toStdString() << "\n"
                                          << lines.join('\n').toStdString();
            at = found - lines.begin() + 1;
        }
        for (const QString& unwanted : c.absent)
            for (const QString& line : lines)
                EXPECT_FALSE(line.startsWith(unwanted)) << line.toStdString();
        // Two spaces in the first line only occur when a key is shown after its title.
        const bool hasKeys = lines.front().contains(QStringLiteral("  "));
        EXPECT_EQ(hasKeys, c.shortcut.menuKeyEquivalent().has_value())
            << lines.front().toStdString();
    }
}

TEST_F(StatusMenuTest, TheShortcutEntriesFollowWhereTheShortcutStands) {
    using shortcutBinding::Status;
    qputenv("XDG_CURRENT_DESKTOP", "sway");
    Status status = Status::inForce;
    // The lambda reads status by reference, so each open() sees the value set for that case.
    controller.shortcutStatus = [&] { return status; };
    const QString swaySteps =
        shortcutBinding::steps(shortcutBinding::Desktop::sway).join(QLatin1Char('\n'));
    const struct {
        Status status;
        QStringList head;
    } cases[] = {
        {Status::inForce, {"Show Clipboard History  Super+Shift+V", "Change Shortcut…"}},
        // Held by another application: the key is not shown, another one can be recorded.
        {Status::refused, {"Show Clipboard History", "Change Shortcut…"}},
        // No global shortcut in this session: the way to bind the command instead.
        {Status::notOffered,
         {"Show Clipboard History", "Set a Key for “varnet toggle”…  ?" + swaySteps}},
    };
    int recorder = 0;
    controller.onChangeShortcut = [&] { ++recorder; };
    for (const auto& c : cases) {
        status = c.status;
        const QStringList lines = open();
        EXPECT_EQ(lines.mid(0, 2), c.head) << lines.join('\n').toStdString();
    }
    // It opens the recorder, which says the same.
    entry(StatusItemController::bindingTitle())->trigger();
    EXPECT_EQ(recorder, 1);
    QMenu& menu = controller.menu();
    menu.popup(QPoint(10, 10));
    test::saveShot(menu, QStringLiteral("menu-no-global-shortcut"));
    menu.hide();
    // Unset so later tests do not see the sway desktop.
    qunsetenv("XDG_CURRENT_DESKTOP");
}

TEST_F(StatusMenuTest, IgnoredAppsCarrySixteenPixelIconsOnlyWhenInstalled) {
    settings.setIgnoredBundleIDs({"org.mozilla.firefox", "net.gone.App"});
    workspace.frontmost = RunningApplication{"org.gnome.TextEditor", 7, 70};
    controller.onCheckForUpdates = [] {};
    addItems(42);
    QMenu& menu = controller.menu();
    menu.popup(QPoint(10, 10));
    test::saveShot(menu, QStringLiteral("menu"));
    QAction* ignored = entry(QStringLiteral("Ignored Apps"));
    ASSERT_TRUE(ignored && ignored->menu());
    ignored->menu()->popup(QPoint(300, 200));
    test::saveShot(*ignored->menu(), QStringLiteral("menu-ignored-apps"));
    ignored->menu()->hide();
    menu.hide();
    QAction* firefox = entry(QStringLiteral("firefox"), ignored->menu());
    QAction* gone = entry(QStringLiteral("net.gone.App"), ignored->menu());
    ASSERT_TRUE(firefox && gone);
    ASSERT_FALSE(firefox->icon().isNull());
    // The 48-point icon is stored at 16 × 16 alone, and its centre pixel keeps the red of
    // firefox's icon.
    EXPECT_EQ(firefox->icon().availableSizes(), QList<QSize>{QSize(16, 16)});
    EXPECT_EQ(firefox->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    // net.gone.App is not installed, so its entry has no icon.
    EXPECT_TRUE(gone->icon().isNull());

    // Choosing an ignored application records its copies again.
    gone->trigger();
    EXPECT_EQ(settings.ignoredBundleIDs(), QSet<QString>{"org.mozilla.firefox"});
}

TEST_F(StatusMenuTest, ChoosingEntriesChangesTheSettings) {
    workspace.frontmost = RunningApplication{"org.gnome.TextEditor", 7, 70};
    int limitChanges = 0;
    settings.onLimitChanged = [&](int) { ++limitChanges; };
    // The menu is read once first, as a user opens it before choosing.
    open();

    // Plain-text pasting is on by default, so triggering turns it off, and the change reaches the
    // settings file.
    entry(QStringLiteral("Paste as Plain Text"))->trigger();
    EXPECT_FALSE(settings.pastesPlainText());
    QSettings stored(home.configHome() + "/settings.ini", QSettings::IniFormat);
    EXPECT_EQ(stored.value("pastesPlainText").toBool(), false);

    entry(QStringLiteral("100 items"), entry(QStringLiteral("History Limit"))->menu())->trigger();
    EXPECT_EQ(settings.maxItems(), 100);
    // Picking a limit calls onLimitChanged once.
    EXPECT_EQ(limitChanges, 1);

    entry(QStringLiteral("Ignore Copies from Text Editor"))->trigger();
    EXPECT_EQ(settings.ignoredBundleIDs(), QSet<QString>{"org.gnome.TextEditor"});

    entry(QStringLiteral("Launch at Login"))->trigger();
    EXPECT_TRUE(launchAtLogin.isEnabled());

    // The next opening shows all of it.
    const QStringList lines = open();
    EXPECT_TRUE(lines.contains("[ ] Paste as Plain Text  ?What Return does. Shift-Return always "
                               "does the opposite."));
    EXPECT_TRUE(lines.contains("    [x] 100 items"));
    EXPECT_TRUE(lines.contains("[x] Launch at Login"));
    EXPECT_TRUE(
        lines.contains("    [x] Text Editor  ?Click to record copies from Text Editor again."));
    // Triggered again to check that the entry also turns the launch entry off.
    entry(QStringLiteral("Launch at Login"))->trigger();
    EXPECT_FALSE(launchAtLogin.isEnabled());
}

TEST_F(StatusMenuTest, ThePanelsMenuIsTheTraysInEveryState) {
    // Opens one of the two menus the way its owner does, reads it and closes it.
    const auto read = [&](QMenu& menu) {
        menu.popup(QPoint(10, 10));
        EXPECT_TRUE(feed.isObserved());
        const QStringList lines = describe(menu);
        menu.hide();
        EXPECT_FALSE(feed.isObserved());
        return lines;
    };
    const struct {
        const char* name;
        // Steps add to one another, since each change is applied on top of the previous ones.
        std::function<void()> change;
    } steps[] = {
        {"defaults", [] {}},
        {"paused, limit 250, login on",
         [&] {
             settings.setRecordingPaused(true);
             settings.setMaxItems(250);
             launchAtLogin.setEnabled(true);
         }},
        {"an application in front, one ignored, items",
         [&] {
             workspace.frontmost = RunningApplication{"org.mozilla.firefox", 0};
             settings.toggleIgnored("org.gnome.TextEditor");
             addItems(3);
         }},
        {"updates offered, plain text off, resumed",
         [&] {
             controller.onCheckForUpdates = [] {};
             settings.setPastesPlainText(false);
             settings.setRecordingPaused(false);
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // After each change both menus are read the same way and must match line for line.
        step.change();
        const QStringList tray = read(controller.menu());
        const QStringList panel = read(controller.panelMenu());
        EXPECT_EQ(panel, tray) << panel.join('\n').toStdString();
        EXPECT_TRUE(tray.contains(settings.recordingPaused() ? "[x] Pause Recording"
                                                             : "[ ] Pause Recording"));
    }

    // Both menus open at once (a tray host keeps its own open): the feed is watched until the
    // last one closes.
    controller.menu().popup(QPoint(10, 10));
    controller.panelMenu().popup(QPoint(40, 40));
    // The feed stays observed after the tray menu closes because the panel menu is still open; it
    // is only released when the last menu closes.
    controller.menu().hide();
    EXPECT_TRUE(feed.isObserved());
    controller.panelMenu().hide();
    EXPECT_FALSE(feed.isObserved());
}

TEST_F(StatusMenuTest, PauseRecordingFromEitherMenuIsKeptAndShownByTheTrayIcon) {
    const auto iconImage = [&] { return controller.trayIcon().icon().pixmap(22, 22).toImage(); };
    // The icon image while recording, compared with the image after pausing and after resuming.
    const QImage recording = iconImage();
    EXPECT_EQ(controller.trayIcon().toolTip(), QStringLiteral("Varnet"));
    int told = 0;
    settings.onRecordingPausedChanged = [&](bool) { ++told; };

    controller.panelMenu().popup(QPoint(10, 10));
    QAction* pause = nullptr;
    for (QAction* action : controller.panelMenu().actions())
        if (action->text() == QStringLiteral("Pause Recording"))
            pause = action;
    ASSERT_NE(pause, nullptr);
    // Paused from the panel menu: stored under recordingPaused, announced once, and shown by both
    // the icon and its tooltip.
    pause->trigger();
    controller.panelMenu().hide();
    EXPECT_TRUE(settings.recordingPaused());
    EXPECT_EQ(told, 1);
    EXPECT_EQ(QSettings(home.configHome() + "/settings.ini", QSettings::IniFormat)
                  .value("recordingPaused")
                  .toBool(),
              true);
    EXPECT_NE(iconImage(), recording) << "the tray shows the paused symbol";
    EXPECT_EQ(controller.trayIcon().toolTip(), QStringLiteral("Varnet — Recording paused"));
    EXPECT_TRUE(open().contains("[x] Pause Recording"));

    open();
    // Resumed from the tray menu. The second notice and the first icon and tooltip come back.
    entry(QStringLiteral("Pause Recording"))->trigger();
    EXPECT_FALSE(settings.recordingPaused());
    EXPECT_EQ(told, 2);
    EXPECT_EQ(iconImage(), recording);
    EXPECT_EQ(controller.trayIcon().toolTip(), QStringLiteral("Varnet"));
}

TEST_F(StatusMenuTest, ALaunchAtLoginFailureChangesNothing) {
    // A file where the autostart folder should be: the entry cannot be written.
    test::TempHome::writeFile(home.configHome() + "/autostart", "not a folder");
    open();
    entry(QStringLiteral("Launch at Login"))->trigger();
    // The failed attempt leaves the entry off and the menu unchecked.
    EXPECT_FALSE(launchAtLogin.isEnabled());
    EXPECT_TRUE(open().contains("[ ] Launch at Login"));
}

TEST_F(StatusMenuTest, CallbacksAndTheClearHistoryConfirmation) {
    int shown = 0, shortcut = 0, reports = 0, cleared = 0;
    controller.onShowPanel = [&] { ++shown; };
    controller.onChangeShortcut = [&] { ++shortcut; };
    controller.onReportProblem = [&] { ++reports; };
    controller.onClearHistory = [&] { ++cleared; };
    const QStringList lines = open();
    // With no onCheckForUpdates set, the entry is left out.
    EXPECT_FALSE(lines.contains("Check for Updates…")) << "no update feed, no entry";
    entry(QStringLiteral("Show Clipboard History"))->trigger();
    entry(QStringLiteral("Change Shortcut…"))->trigger();
    entry(QStringLiteral("Report a Problem…"))->trigger();
    EXPECT_EQ(std::tuple(shown, shortcut, reports), std::tuple(1, 1, 1));

    ClearHistoryConfirmation& confirmation = controller.clearConfirmation();
    entry(QStringLiteral("Clear History…"))->trigger();
    QMessageBox* alert = confirmation.alert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->text(), QStringLiteral("Clear clipboard history?"));
    EXPECT_EQ(alert->informativeText(),
              QStringLiteral("Every stored item and image will be deleted, except pinned items. "
                             "This cannot be undone."));
    EXPECT_EQ(alert->icon(), QMessageBox::Warning);
    EXPECT_EQ(confirmation.clearButton()->text(), QStringLiteral("Clear History"));
    // Cancel is the default button, so Return alone cannot clear.
    EXPECT_EQ(alert->defaultButton(), confirmation.cancelButton()) << "never the destructive one";
    confirmation.cancelButton()->click();
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(cleared, 0);

    // Escape is Cancel too; the alert is the same one each time.
    entry(QStringLiteral("Clear History…"))->trigger();
    // Reopening reuses the same alert, and Escape answers it as Cancel without calling
    // onClearHistory.
    EXPECT_EQ(confirmation.alert(), alert);
    QTest::keyClick(alert, Qt::Key_Escape);
    EXPECT_EQ(cleared, 0);

    entry(QStringLiteral("Clear History…"))->trigger();
    confirmation.clearButton()->click();
    EXPECT_EQ(cleared, 1);
}

TEST_F(StatusMenuTest, ReturnInTheClearConfirmationKeepsTheHistory) {
    addItems(3);
    // The callback really deletes, so the item count shows whether a key cleared the history.
    controller.onClearHistory = [&] { store.deleteAllSync(false); };
    open();
    ClearHistoryConfirmation& confirmation = controller.clearConfirmation();
    // The keys go in as the window system hands them over: to the alert's focused button.
    const auto key = [&](Qt::Key pressed) {
        QMessageBox* alert = confirmation.alert();
        ASSERT_TRUE(alert && alert->isVisible());
        // Keys go to the alert's window, so the alert routes them to its focused or default
        // button.
        QTest::keyClick(alert->windowHandle(), pressed);
        EXPECT_FALSE(alert->isVisible()) << "the key answered the alert";
    };

    entry(QStringLiteral("Clear History…"))->trigger();
    key(Qt::Key_Return);
    EXPECT_EQ(store.countSync(), 3);

    // Shown again after the pointer chose a button, Return is still Cancel.
    entry(QStringLiteral("Clear History…"))->trigger();
    // Focus is left on Clear before Escape closes the alert. Return still means Cancel when it is
    // shown again.
    confirmation.clearButton()->setFocus(); // where a click on it leaves the focus
    key(Qt::Key_Escape);
    entry(QStringLiteral("Clear History…"))->trigger();
    key(Qt::Key_Enter);
    EXPECT_EQ(store.countSync(), 3);

    // Clearing from the keyboard takes a deliberate move to the button first.
    entry(QStringLiteral("Clear History…"))->trigger();
    // Tab moves focus from Cancel to Clear; only then does Return clear the three items.
    QTest::keyClick(confirmation.alert()->windowHandle(), Qt::Key_Tab);
    ASSERT_EQ(confirmation.alert()->focusWidget(), confirmation.clearButton());
    key(Qt::Key_Return);
    EXPECT_EQ(store.countSync(), 0);
}

TEST(StatusMenuTexts, VersionLine) {
    using Values = bundleInfo::Values;
    const struct {
        std::optional<Values> info;
        const char* title;
    } cases[] = {
        {Values{{"version", "1.4"}, {"build", "57"}}, "Version 1.4 (57)"},
        {Values{{"version", "1.4"}, {"build", "1.4"}}, "Version 1.4"},
        {Values{{"version", "1.4"}}, "Version 1.4"},
        {Values{{"version", "1.4"}, {"build", ""}}, "Version 1.4"},
        {Values{{"build", "57"}}, "Version ? (57)"},
        {Values{}, "Version ?"},
        {std::nullopt, "Version ?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatusItemController::versionTitle(c.info), QString::fromUtf8(c.title))
            << c.title;
}

TEST(StatusMenuTexts, StatisticsLine) {
    const auto size = [](qint64 bytes) {
        return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
    };
    EXPECT_EQ(StatusItemController::statisticsLine(0, 0), "0 items · " + size(0));
    // One item takes the singular, and sizes use the locale's SI formatting with one decimal.
    EXPECT_EQ(StatusItemController::statisticsLine(1, 12'000), "1 item · " + size(12'000));
    EXPECT_EQ(StatusItemController::statisticsLine(42, 3'100'000), "42 items · " + size(3'100'000));
    // SI units, as the desktop's file managers count.
    EXPECT_TRUE(StatusItemController::statisticsLine(42, 3'100'000).endsWith("3.1 MB"));
}

} // namespace
} // namespace varnet
