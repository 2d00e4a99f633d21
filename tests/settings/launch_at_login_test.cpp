/*
 * Tests a launch-at-login switch that writes or removes a desktop entry in the autostart folder
 * under the config home of a temporary home. Each test builds LaunchAtLogin in one of two ways.
 * With no arguments it must pick the entry path itself; otherwise it is given an explicit entry
 * path and program. State is checked through isEnabled and through the file on disk. Failures must
 * throw Error and leave whatever was already there unchanged.
 */
#include "core/error.h"
#include "settings/launch_at_login.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

using namespace varnet;

namespace {

class LaunchAtLoginTest : public ::testing::Test {
protected:
    // The expected entry location is the autostart subfolder of the temporary home's config
    // folder, so the default constructor is checked to land exactly here.
    QString entry() const {
        return QDir(home.configHome()).filePath("autostart/org.varnet.Varnet.desktop");
    }
    test::TempHome home;
};

TEST_F(LaunchAtLoginTest, EntryIsAtTheXdgAutostartPlaceAndTogglesOnAndOff) {
    LaunchAtLogin login;
    EXPECT_EQ(login.entryPath(), entry());
    EXPECT_FALSE(login.isEnabled());
    login.setEnabled(false); // nothing to remove
    login.setEnabled(true);
    EXPECT_TRUE(login.isEnabled());
    EXPECT_TRUE(QFileInfo::exists(entry()));
    // Enabling a second time must neither throw nor change the reported state.
    login.setEnabled(true);
    EXPECT_TRUE(login.isEnabled());
    login.setEnabled(false);
    EXPECT_FALSE(login.isEnabled());
    EXPECT_FALSE(QFileInfo::exists(entry()));
}

TEST_F(LaunchAtLoginTest, DesktopLauncherStartsTheProgramEvenWithAnAwkwardPath) {
    // A real desktop-entry reader starts the program the entry names.
    const QString folder = QDir(home.path()).filePath("my apps/$HOME \"quoted\"");
    const QString program = QDir(folder).filePath("var`net\\start");
    const QString marker = QDir(home.path()).filePath("started");
    test::TempHome::writeFile(program,
                              QStringLiteral("#!/bin/sh\necho yes > '%1'\n").arg(marker).toUtf8());
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    LaunchAtLogin(entry(), program).setEnabled(true);
    QProcess gio;
    gio.start("gio", {"launch", entry()});
    ASSERT_TRUE(gio.waitForFinished(10000));
    EXPECT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().toStdString();
    // gio can return before the script has run, so the marker is polled for up to 50 × 100 ms = 5
    // seconds.
    for (int i = 0; i < 50 && !QFileInfo::exists(marker); ++i)
        QThread::msleep(100);
    EXPECT_TRUE(QFileInfo::exists(marker));
}

// Hidden=true only turns the entry off inside the [Desktop Entry] group, and spaces around the
// equals sign still count. Text without that group header, or an empty file, reads as off.
TEST_F(LaunchAtLoginTest, ReadsHiddenOrMalformedEntriesAsOff) {
    const struct {
        const char* text;
        bool enabled;
    } cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=varnet\n", true},
        {"[Desktop Entry]\nExec=varnet\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=varnet\nHidden = true\n", false},
        {"[Desktop Entry]\nExec=varnet\n[Desktop Action x]\nHidden=true\n", true},
        {"Exec=varnet\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        test::TempHome::writeFile(entry(), c.text);
        EXPECT_EQ(LaunchAtLogin(entry(), "/bin/true").isEnabled(), c.enabled) << c.text;
    }
}

TEST_F(LaunchAtLoginTest, FailuresAreRaisedAndChangeNothing) {
    // A file where the autostart folder should be.
    const QString blocker = QDir(home.configHome()).filePath("autostart");
    test::TempHome::writeFile(blocker, "blocker");
    LaunchAtLogin login(entry(), "/usr/bin/varnet");
    // The autostart folder cannot be created over an existing file, so enabling throws and the
    // blocking file must keep its contents.
    EXPECT_THROW(login.setEnabled(true), Error);
    EXPECT_FALSE(login.isEnabled());
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "blocker");

    // An entry that cannot be removed (a folder in its place) stays reported.
    QFile::remove(blocker);
    QDir().mkpath(entry() + "/inside");
    EXPECT_THROW(LaunchAtLogin(entry(), "/usr/bin/varnet").setEnabled(false), Error);

    // A program path that a desktop entry cannot hold.
    EXPECT_THROW(
        LaunchAtLogin(QDir(home.path()).filePath("x.desktop"), "/tmp/a\nb").setEnabled(true),
        Error);
}

} // namespace
