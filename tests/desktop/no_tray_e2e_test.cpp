#include "desktop/desktop_test.h"

#include <QDir>
#include <QSettings>

using varnet::test::DesktopTest;

namespace {

// The test display has no tray host, as stock GNOME has none.
class NoTrayTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        noTrayNoticeSeen = false;
    }
    // Varnet's own visible windows titled "Varnet".
    QByteArray varnetWindows() {
        QByteArray out;
        run("xdotool", {"search", "--onlyvisible", "--name", "^Varnet$"}, &out, 3000);
        return out.trimmed();
    }
    bool remembered() {
        return QSettings(QDir(configHome()).filePath("org.varnet.Varnet/settings.ini"),
                         QSettings::IniFormat)
            .value("trayHelpShown")
            .toBool();
    }
};

TEST_F(NoTrayTest, TheFirstStartWithoutATrayShowsHowToReachTheHistoryOnce) {
    launch();
    ASSERT_TRUE(waitForLog("showing how to reach the history without one"))
        << logLines().join('\n').toStdString();
    EXPECT_TRUE(waitUntil([&] { return !varnetWindows().isEmpty(); }));
    EXPECT_TRUE(remembered());
    EXPECT_EQ(terminateApp(), 0);

    // The next start, still without a tray, keeps quiet past the grace period.
    const int before = logLines().filter("launch finished").size();
    launch();
    ASSERT_TRUE(waitUntil([&] { return logLines().filter("launch finished").size() > before; }));
    EXPECT_FALSE(waitUntil(
        [&] {
            return logLines().filter("showing how to reach the history without one").size() > 1;
        },
        2 * 3000));
    EXPECT_TRUE(varnetWindows().isEmpty()) << varnetWindows().toStdString();
}

} // namespace
