/*
 * Tests how report settings are read from bundle-info text, where the reports folder is placed,
 * and how the operating system and machine are described. Bundle text goes through
 * bundleInfo::parse and then Config::fromBundleInfo, so each test can drive both steps with raw
 * text. Tests on ReportsFixture use its temporary home (home.dataHome()) and the info file named
 * by VARNET_INFO. Config::folder() reads that file again on each call, so a test can rewrite it
 * between calls and see a different folder.
 */
#include "reports/bundle_info.h"
#include "reports/config.h"
#include "reports/system_info.h"
#include "reports_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace varnet {
namespace {

using test::ReportsFixture;
using test::TempHome;

// A config counts as complete only when the URL parses with a scheme and the app and key are both
// non-empty, as the cases show. A missing version or build reads as "?", and a missing key reads
// as an empty string.
TEST(ConfigTest, ReadsTheSixValuesWithTheirDefaults) {
    struct Case {
        const char* info;
        bool hasUrl;
        bool complete;
        const char* version;
        const char* build;
        const char* key;
    };
    const Case cases[] = {
        {"[bundle]\nreportURL=https://reports.example/v1\nreportApp=varnet\nreportKey=k\n"
         "version=1.2\nbuild=9\n",
         true, true, "1.2", "9", "k"},
        {"[bundle]\nreportApp=varnet\nreportKey=k\n", false, false, "?", "?", "k"},
        {"[bundle]\nreportURL=https://reports.example\nreportApp=\nreportKey=k\n", true, false, "?",
         "?", "k"},
        {"[bundle]\nreportURL=https://reports.example\nreportApp=a\nreportKey=\n", true, false, "?",
         "?", ""},
        // A key with commas and an '@' reaches the sender verbatim.
        {"[bundle]\nreportURL=https://r.example\nreportApp=a\nreportKey=@Variant(x),y=z\n", true,
         true, "?", "?", "@Variant(x),y=z"},
        // Malformed lines and other sections are skipped; a URL without a scheme is no URL.
        {"garbage\n\x01\xff\n[other]\nversion=5\n[bundle]\nreportURL=not a url\nbuild\n", false,
         false, "?", "?", ""},
        {"", false, false, "?", "?", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info);
        // The settings are built from the parsed map and not from the file on disk, so no fixture
        // is needed here.
        const Config config = Config::fromBundleInfo(bundleInfo::parse(c.info));
        EXPECT_EQ(config.url.has_value(), c.hasUrl);
        EXPECT_EQ(config.isComplete(), c.complete);
        EXPECT_EQ(config.version, QString::fromUtf8(c.version));
        EXPECT_EQ(config.build, QString::fromUtf8(c.build));
        EXPECT_EQ(config.key, QString::fromUtf8(c.key));
    }
}

TEST(ConfigTest, NameFallsBackToTheProcessName) {
    // An empty bundle map has no "name", so appName falls back to the running QCoreApplication's
    // name. A "name" key in [bundle] takes its place.
    EXPECT_EQ(Config::fromBundleInfo({}).appName, QCoreApplication::applicationName());
    EXPECT_EQ(Config::fromBundleInfo(bundleInfo::parse("[bundle]\nname=Varnet\n")).appName,
              QStringLiteral("Varnet"));
}

TEST_F(ReportsFixture, FolderIsPrivateAndNamedByTheIdentifier) {
    // The path is the data home, then the identifier from the fixture's info file, then "Reports".
    // The isDir check right after shows that folder() also creates the folder.
    const QString folder = Config::folder();
    EXPECT_EQ(folder, home.dataHome() + QStringLiteral("/org.varnet.Test/Reports"));
    const QFileInfo info(folder);
    ASSERT_TRUE(info.isDir());
    // In QFileDevice::Permissions, 0x0077 covers the read, write and execute bits of group and
    // others, so the result must be zero.
    EXPECT_EQ(info.permissions() & 0x0077, 0) << "group and others have no access";
}

TEST_F(ReportsFixture, SymlinkedFolderIsUsedAsItIsAndKeepsItsMode) {
    // The user keeps reports on another disk: Reports is a link to a folder of theirs.
    const QString theirs = home.path() + QStringLiteral("/other-disk/reports");
    ASSERT_TRUE(QDir().mkpath(theirs));
    // The folder is made readable and enterable by group and others. If folder() tightened the
    // mode through the link, the check on the last line would fail.
    ASSERT_TRUE(QFile::setPermissions(theirs, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                  QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther));
    const QFileDevice::Permissions before = QFileInfo(theirs).permissions();
    ASSERT_TRUE(QDir().mkpath(home.dataHome() + QStringLiteral("/org.varnet.Test")));
    // The link exists before folder() runs, so folder() finds an existing entry instead of
    // creating its own directory.
    ASSERT_TRUE(QFile::link(theirs, home.dataHome() + QStringLiteral("/org.varnet.Test/Reports")));

    const QString folder = Config::folder();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QFileInfo(theirs).permissions(), before);
}

TEST_F(ReportsFixture, FolderFallsBackToAppForAMissingOrUnsafeIdentifier) {
    // An empty identifier and one that climbs out of the data home with ".." both give the same
    // fallback folder name, "app".
    for (const QByteArray identifier : {QByteArray(""), QByteArray("../../elsewhere")}) {
        // The fixture's info file is rewritten in place, and the next folder() call reads the new
        // identifier.
        TempHome::writeFile(qEnvironmentVariable("VARNET_INFO"),
                            "[bundle]\nidentifier=" + identifier + "\n");
        EXPECT_EQ(Config::folder(), home.dataHome() + QStringLiteral("/app/Reports"));
    }
}

TEST_F(ReportsFixture, FolderThatCannotBeCreatedIsIgnored) {
    // A regular file sits where the identifier folder should be, so the folder cannot be made.
    // folder() still returns a path, but nothing at that path is a directory.
    TempHome::writeFile(home.dataHome() + QStringLiteral("/org.varnet.Test"), "a file");
    EXPECT_FALSE(QFileInfo(Config::folder()).isDir());
}

TEST(SystemInfoTest, FormatsTheOperatingSystemVersion) {
    struct Case {
        const char* versionId;
        const char* build;
        const char* expected;
    };
    // The version ID is padded to at least major.minor, and a ".0" third part is dropped: "12"
    // gives "12.0", "15.2.0" gives "15.2", "15.0.1" stays as it is, and an empty ID gives "0.0".
    // The build is added in parentheses only when it is non-empty.
    const Case cases[] = {
        {"12", "6.1.0-18-amd64", "Debian GNU/Linux 12.0 (6.1.0-18-amd64)"},
        {"14.5", "", "Debian GNU/Linux 14.5"},
        {"15.0.1", "24A348", "Debian GNU/Linux 15.0.1 (24A348)"},
        {"15.2.0", "k", "Debian GNU/Linux 15.2 (k)"},
        {"", "k", "Debian GNU/Linux 0.0 (k)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(systemInfo::formatOsVersion(QStringLiteral("Debian GNU/Linux"),
                                              QString::fromUtf8(c.versionId),
                                              QString::fromUtf8(c.build)),
                  QString::fromUtf8(c.expected));
}

TEST(SystemInfoTest, ReadsNameAndVersionFromOsRelease) {
    // Double or single quotes around a value are removed. The name comes from NAME, not
    // PRETTY_NAME.
    const auto release = systemInfo::parseOsRelease(
        "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
        "VERSION_ID='12'\nID=debian\n");
    EXPECT_EQ(release.name, QStringLiteral("Debian GNU/Linux"));
    EXPECT_EQ(release.versionId, QStringLiteral("12"));
}

TEST(SystemInfoTest, DescribesThisMachine) {
    EXPECT_FALSE(Config::model().isEmpty());
    // The test expects this machine to supply a non-empty build, so the version carries a
    // parenthesised part.
    EXPECT_TRUE(Config::osVersion().contains(QStringLiteral(" (")));
}

} // namespace
} // namespace varnet
