#include "ui/windows/no_tray_notice.h"

#include "core/capture_filter.h"
#include "settings/launch_at_login.h"
#include "settings/settings.h"
#include "support/temp_home.h"
#include "support/window_shots.h"
#include "ui/common/desktop_key_names.h"
#include "ui/windows/no_tray_view.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace varnet {
namespace {

class NoTrayNoticeTest : public ::testing::Test {
protected:
    NoTrayNoticeTest()
        : settings(std::make_unique<QSettings>(settingsFile(), QSettings::IniFormat),
                   CaptureFilter::defaultFilter().excludedBundleIDs),
          launchAtLogin(autostartFile(), QStringLiteral("/usr/bin/varnet")) {
        DesktopKeyNames::install();
    }
    ~NoTrayNoticeTest() override { qunsetenv("XDG_CURRENT_DESKTOP"); }

    QString settingsFile() const { return home.configHome() + "/settings.ini"; }
    QString autostartFile() const {
        return home.configHome() + "/autostart/org.varnet.Varnet.desktop";
    }
    // A notice as the shell makes it at a start, with the tray host there or not.
    std::unique_ptr<NoTrayNotice> started(const bool& tray) {
        auto notice = std::make_unique<NoTrayNotice>(settings, launchAtLogin);
        notice->trayAvailable = [&tray] { return tray; };
        notice->shortcutStatus = [this] { return status; };
        notice->checkAfterLaunch(50);
        return notice;
    }
    static bool shows(const NoTrayNotice& notice) {
        return notice.window() && notice.window()->isVisible();
    }

    test::TempHome home;
    Settings settings;
    LaunchAtLogin launchAtLogin;
    shortcutBinding::Status status = shortcutBinding::Status::inForce;
};

TEST_F(NoTrayNoticeTest, AFirstStartWithoutATrayShowsItOnceWithTheShortcutAndLaunchAtLogin) {
    const bool tray = false;
    auto notice = started(tray);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(*notice); }, 5000));
    NoTrayView& window = *notice->window();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 10000));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Varnet"));
    EXPECT_TRUE(window.explanationText().startsWith("Press Super+Shift+V to open it."))
        << window.explanationText().toStdString();
    EXPECT_TRUE(window.explanationText().contains("menu button"));
    EXPECT_TRUE(window.stepsText().isEmpty());
    EXPECT_EQ(window.launchAtLoginBox()->text(), QStringLiteral("Launch at Login"));
    EXPECT_FALSE(window.launchAtLoginBox()->isChecked());
    EXPECT_TRUE(settings.trayHelpShown());
    EXPECT_TRUE(QSettings(settingsFile(), QSettings::IniFormat).value("trayHelpShown").toBool());
    test::saveShot(window, QStringLiteral("no-tray"));

    // The box starts Varnet at login, and stops it again.
    window.launchAtLoginBox()->click();
    EXPECT_TRUE(launchAtLogin.isEnabled());
    EXPECT_TRUE(QFile::exists(autostartFile()));
    EXPECT_TRUE(window.launchAtLoginBox()->isChecked());
    window.launchAtLoginBox()->click();
    EXPECT_FALSE(launchAtLogin.isEnabled());
    EXPECT_FALSE(window.launchAtLoginBox()->isChecked());

    // Return closes it; the next start without a tray shows nothing.
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    EXPECT_FALSE(window.isVisible());
    auto next = started(tray);
    QTest::qWait(300);
    EXPECT_FALSE(shows(*next));
    EXPECT_EQ(next->window(), nullptr);
}

TEST_F(NoTrayNoticeTest, ATrayHostThatComesUpDuringTheGraceShowsNothingAndAsksAgainNextTime) {
    bool tray = false;
    auto notice = started(tray);
    tray = true;
    QTest::qWait(300);
    EXPECT_FALSE(shows(*notice));
    EXPECT_FALSE(settings.trayHelpShown()) << "not shown, so not remembered";

    // A later start without the tray host still gets it.
    tray = false;
    auto later = started(tray);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows(*later); }, 5000));
}

TEST_F(NoTrayNoticeTest, WithoutAGlobalShortcutItSaysHowToBindTheCommand) {
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    status = shortcutBinding::Status::notOffered;
    launchAtLogin.setEnabled(true);
    const bool tray = false;
    auto notice = started(tray);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(*notice); }, 5000));
    NoTrayView& window = *notice->window();
    EXPECT_EQ(window.explanationText(),
              QStringLiteral("To open it with a key, bind “varnet toggle” in your desktop's "
                             "settings:"));
    const QStringList gnome = shortcutBinding::steps(shortcutBinding::Desktop::gnome);
    EXPECT_TRUE(window.stepsText().startsWith("1. " + gnome[0] + "\n2. " + gnome[1]))
        << window.stepsText().toStdString();
    EXPECT_TRUE(window.stepsText().contains("menu button"));
    EXPECT_TRUE(window.launchAtLoginBox()->isChecked()) << "shows what the desktop has";
    QTest::qWait(100);
    test::saveShot(window, QStringLiteral("no-tray-binding"));
}

} // namespace
} // namespace varnet
