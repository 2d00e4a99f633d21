#include "core/app_identity.h"
#include "core/error.h"
#include "storage/app_paths.h"
#include "storage/legacy_migration.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <filesystem>
#include <gtest/gtest.h>

using namespace varnet;
using varnet::test::TempHome;

namespace {
QString supportPath(const TempHome& home, const QString& identifier) {
    return QDir(home.dataHome()).filePath(identifier);
}
} // namespace

TEST(AppPaths, CreatesPrivateSupportDirectoryAndFailsWhenBlocked) {
    TempHome home;
    const QString dir = appPaths::supportDirectory();
    EXPECT_EQ(dir, supportPath(home, kBundleIdentifier));
    EXPECT_TRUE(QFileInfo(dir).isDir());
    EXPECT_EQ(std::filesystem::status(dir.toStdString()).permissions(),
              std::filesystem::perms::owner_all);
    EXPECT_EQ(appPaths::supportDirectory(), dir); // present the second time

    // A plain file where the data folder should be makes the folder impossible to create.
    TempHome blocked;
    QDir().rmdir(blocked.dataHome());
    TempHome::writeFile(blocked.dataHome(), "not a folder");
    EXPECT_THROW(appPaths::supportDirectory(), Error);
}

TEST(LegacyMigration, MovesFormerFolderWithItsContent) {
    TempHome home;
    const QString former = supportPath(home, kFormerBundleIdentifier);
    TempHome::writeFile(former + "/history.sqlite", "db");
    TempHome::writeFile(former + "/blobs/ab/cd/abcd", "blob");

    legacyMigration::moveSupportDirectory();

    const QString current = supportPath(home, kBundleIdentifier);
    EXPECT_FALSE(QFileInfo::exists(former));
    QFile db(current + "/history.sqlite");
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    EXPECT_EQ(db.readAll(), "db");
    EXPECT_TRUE(QFileInfo::exists(current + "/blobs/ab/cd/abcd"));
}

TEST(LegacyMigration, LeavesFoldersAloneUnlessOnlyTheFormerExists) {
    TempHome home;
    const QString former = supportPath(home, kFormerBundleIdentifier);
    const QString current = supportPath(home, kBundleIdentifier);

    // Neither present: nothing is created.
    legacyMigration::moveSupportDirectory(home.dataHome());
    EXPECT_FALSE(QFileInfo::exists(current));
    EXPECT_FALSE(QFileInfo::exists(former));

    // Both present: the current folder is kept and the former one stays.
    TempHome::writeFile(former + "/history.sqlite", "old");
    TempHome::writeFile(current + "/history.sqlite", "new");
    legacyMigration::moveSupportDirectory(home.dataHome());
    QFile db(current + "/history.sqlite");
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    EXPECT_EQ(db.readAll(), "new");
    EXPECT_TRUE(QFileInfo::exists(former + "/history.sqlite"));
}

TEST(LegacyMigration, CopiesMissingPreferencesButNotTheIgnoreList) {
    TempHome home;
    QSettings former(home.path() + "/former.ini", QSettings::IniFormat);
    former.setValue("maxItems", 300);
    former.setValue("pastesPlainText", true);
    former.setValue("hotKeyCode", 11);
    former.setValue("ignoredBundleIDs", QStringList{"com.example.secret"});

    QSettings fresh(home.path() + "/fresh.ini", QSettings::IniFormat);
    legacyMigration::copySettings(&former, fresh);
    EXPECT_EQ(fresh.value("maxItems").toInt(), 300);
    EXPECT_TRUE(fresh.value("pastesPlainText").toBool());
    EXPECT_EQ(fresh.value("hotKeyCode").toInt(), 11);
    EXPECT_FALSE(fresh.contains("hotKeyModifiers")); // absent in the former store too
    EXPECT_FALSE(fresh.contains("ignoredBundleIDs"));

    QSettings kept(home.path() + "/kept.ini", QSettings::IniFormat);
    kept.setValue("maxItems", 200);
    legacyMigration::copySettings(&former, kept);
    EXPECT_EQ(kept.value("maxItems").toInt(), 200);

    // No former store: nothing happens.
    QSettings untouched(home.path() + "/untouched.ini", QSettings::IniFormat);
    legacyMigration::copySettings(nullptr, untouched);
    EXPECT_TRUE(untouched.allKeys().isEmpty());
}
