/*
 * Tests the panel's menu button against the tray's real menu. The fixture adds a LaunchAtLogin and
 * a StatusItemController and points the browser's mainMenu at the status item's panel menu. Each
 * test adds four history items and opens the panel. The tests check where the menu appears, that
 * pausing from it shows in the panel's footer, and that the browser view follows when another X
 * client resizes the window. Screenshots get a "-dark" suffix when VARNET_SHOTS_DARK is set.
 */
#include "panel/panel_fixture.h"

#include "settings/launch_at_login.h"
#include "support/window_shots.h"
#include "ui/panel/panel_geometry.h"
#include "ui/tray/status_item_controller.h"

#include <QMenu>
#include <QProcess>
#include <QQuickItem>

namespace varnet::test {
namespace {

// The panel with the application's menu behind its menu button, as the shell wires it.
class PanelMenuTest : public PanelTest {
protected:
    PanelMenuTest()
        : launchAtLogin(home.configHome() + "/autostart/org.varnet.Varnet.desktop",
                        QStringLiteral("/usr/bin/varnet")),
          statusItem(feed, settings, workspace, launchAtLogin, {{"version", "1.4"}}) {
        // The callback returns the status item's panelMenu each time it is asked, so the panel
        // opens that same menu.
        browser().mainMenu = [this] { return &statusItem.panelMenu(); };
    }
    void SetUp() override {
        for (int i = 0; i < 4; ++i)
            addText(QStringLiteral("item %1").arg(i));
    }
    // The menu is its own window, so it is hidden here in case a test left it open.
    ~PanelMenuTest() override { statusItem.panelMenu().hide(); }

    // Finds a QML item by objectName under the panel's root, or gives null.
    QQuickItem* item(const char* name) {
        return panel().rootObject()->findChild<QQuickItem*>(QString::fromLatin1(name));
    }
    // The panel and what it opened, as on screen.
    void shot(const QString& name) {
        // The panel and any open menu are united and padded by 4 px on each side, so the shot
        // shows both.
        QRect area = panel().frameGeometry();
        if (statusItem.panelMenu().isVisible())
            area = area.united(statusItem.panelMenu().geometry());
        saveScreenShot(area.adjusted(-4, -4, 4, 4),
                       name + (qEnvironmentVariableIsEmpty("VARNET_SHOTS_DARK")
                                   ? QStringLiteral("")
                                   : QStringLiteral("-dark")));
    }
    // Matches menu entries by exact text, giving null when none matches.
    QAction* entry(const QString& title) {
        for (QAction* action : statusItem.panelMenu().actions())
            if (action->text() == title)
                return action;
        return nullptr;
    }

    LaunchAtLogin launchAtLogin;
    StatusItemController statusItem;
};

TEST_F(PanelMenuTest, TheMenuButtonOpensTheTraysMenuBelowItAndThePanelStays) {
    openPanel();
    QQuickItem* button = item("menuButton");
    ASSERT_NE(button, nullptr);
    // The click goes to the button's centre in scene coordinates, which are the panel window's own
    // coordinates.
    const QPointF centre = button->mapToScene({button->width() / 2, button->height() / 2});
    QTest::mouseClick(&panel(), Qt::LeftButton, {}, centre.toPoint());
    QMenu& menu = statusItem.panelMenu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, 5000));
    // Below the button, and the panel still open behind it although the menu has the keys.
    const QPointF below = button->mapToGlobal({0, button->height()});
    // The menu's top must be at or below the button's bottom. Its left must not pass the button's
    // right and its right must not fall before the button's left, so it overlaps the button
    // horizontally.
    EXPECT_GE(menu.geometry().top(), int(below.y()));
    const qreal buttonRight = button->mapToGlobal({button->width(), 0}).x();
    EXPECT_LE(menu.geometry().left(), int(buttonRight));
    EXPECT_GE(menu.geometry().right(), int(below.x()));
    // Waits 300 ms so that a panel which hides on losing focus has had time to do so.
    QTest::qWait(300);
    EXPECT_TRUE(panel().isVisible());
    ASSERT_NE(entry("Quit Varnet"), nullptr) << "the whole menu, Quit included";
    ASSERT_NE(entry("Pause Recording"), nullptr);
    EXPECT_FALSE(entry("Pause Recording")->isChecked());
    // The feed stays observed while the menu is open.
    EXPECT_TRUE(feed.isObserved());
    shot(QStringLiteral("panel-menu"));

    // Escape closes the menu only; the panel has the keys again.
    QTest::keyClick(&menu, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu.isVisible(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel().isActive(); }, 5000));
    EXPECT_TRUE(panel().isVisible());
}

TEST_F(PanelMenuTest, PausingFromThePanelsMenuShowsInItsFooter) {
    openPanel();
    QQuickItem* notice = item("pausedNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());
    EXPECT_TRUE(browser().pausedText().isEmpty());

    // Opens the menu through the browser at a point inside the panel, without a click.
    browser().openMainMenu(panel().x() + 20, panel().y() + 50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return statusItem.panelMenu().isVisible(); }, 5000));
    // Triggering the action changes the setting. The notice must then appear only through that
    // settings change.
    entry("Pause Recording")->trigger();
    statusItem.panelMenu().hide();
    EXPECT_TRUE(settings.recordingPaused());
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }, 5000));
    EXPECT_EQ(browser().pausedText(), QStringLiteral("Recording paused"));
    EXPECT_TRUE(panel().isVisible());
    // Nothing in the footer runs into the notice.
    const QRectF noticeRect = notice->mapRectToScene(notice->boundingRect());
    // The footer is the notice's grandparent and the hints are the children of its first child.
    // Each visible hint with a width must end left of the notice.
    QQuickItem* footer = notice->parentItem()->parentItem();
    for (QQuickItem* hint : footer->childItems().front()->childItems())
        if (hint->isVisible() && hint->width() > 0)
            EXPECT_LT(hint->mapRectToScene(hint->boundingRect()).right(), noticeRect.left());
    shot(QStringLiteral("panel-paused-footer"));

    // Resumed elsewhere (the tray, the command line): the footer follows.
    settings.setRecordingPaused(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !notice->isVisible(); }, 5000));
}

TEST_F(PanelMenuTest, TheBrowserFillsTheWindowWhenTheDesktopResizesIt) {
    openPanel();
    QQuickItem* content = item("browserView");
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->size().toSize(), panelGeometry::kBrowserSize);
    // Another client resizes the window, as a tiling window manager or a window rule would.
    for (const QSize size : {QSize(900, 600), QSize(560, 420)}) {
        QProcess xdotool;
        // xdotool resizes the window by its X id from outside the process. One larger and one
        // smaller size are tried.
        xdotool.start("xdotool", {"windowsize", QString::number(panel().winId()),
                                  QString::number(size.width()), QString::number(size.height())});
        ASSERT_TRUE(xdotool.waitForFinished(5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel().size() == size; }, 5000))
            << panel().width() << "x" << panel().height();
        EXPECT_TRUE(QTest::qWaitFor([&] { return content->size().toSize() == size; }, 5000))
            << content->width() << "x" << content->height();
        QQuickItem* button = item("menuButton");
        // The menu button's right edge must stay within the new width.
        EXPECT_LE(button->mapToScene({button->width(), 0}).x(), size.width())
            << "the search bar's right end is inside the window";
    }
}

} // namespace
} // namespace varnet::test
