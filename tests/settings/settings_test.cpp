/*
 * Tests the Settings object, which wraps a QSettings INI file under the temporary home's config
 * folder together with a fixed set of always-excluded app identifiers. Values are read at
 * construction, and defaults replace any key that is missing or unusable. Each setter stores the
 * value and calls its std::function callback on every assignment, but emits its Qt signal only
 * when the value actually changes. The tests also cover file modes, keeping a user's extra group,
 * copying a damaged file aside, and carrying on in memory when nothing can be written.
 */
#include "settings/settings.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace varnet;

namespace {

// Identifiers the filter always excludes. Settings adds them to what onIgnoredAppsChanged
// receives, yet ignoredBundleIDs and the stored list leave them out.
const QSet<QString> kAlwaysExcluded{"com.bitwarden.desktop", "com.1password.1password"};

class SettingsTest : public ::testing::Test {
protected:
    QString file() const {
        return QDir(home.configHome()).filePath("org.varnet.Varnet/settings.ini");
    }
    // Each call builds a fresh Settings on the same file, so a later open() reads what an earlier
    // one wrote.
    std::unique_ptr<Settings> open() {
        return std::make_unique<Settings>(std::make_unique<QSettings>(file(), QSettings::IniFormat),
                                          kAlwaysExcluded);
    }
    QString stored() const {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    test::TempHome home;
};

TEST_F(SettingsTest, FolderAndFileArePrivateUnderTheUsualUmask) {
    // Under umask 022 new folders would be 0755 and files 0644, so the 0700 and 0600 checks below
    // pass only if Settings sets those modes itself.
    const mode_t saved = ::umask(022);
    {
        auto settings = open();
        // The inner block makes a first write, which creates the folder and file, and destroys the
        // Settings before the umask is restored.
        settings->toggleIgnored("org.keepassxc.KeePassXC");
    }
    ::umask(saved);
    struct stat folder {
    }, stored{};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(file()).path()).constData(), &folder), 0);
    ASSERT_EQ(::stat(QFile::encodeName(file()).constData(), &stored), 0);
    // Masking with 07777 keeps the permission bits and drops the file-type bits of st_mode.
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_EQ(stored.st_mode & 07777, 0600u);
}

TEST_F(SettingsTest, LoadsStoredValuesAndFallsBackOnMissingOrUnusableOnes) {
    struct Expected {
        bool plain;
        int maxItems;
        Shortcut shortcut;
        QStringList ignored;
    };
    // Each key falls back on its own. For maxItems, zero, negative, non-numeric or too-large
    // values all give 500. For pastesPlainText, only true or false count, so 1 keeps the default.
    // For the shortcut, a bad code or bad modifiers discard both parts; 4294967295 is accepted,
    // but 4294967296 and negatives are not. For ignoredBundleIDs, the comma list comes back
    // sorted, with a quoted "c, d" kept as one identifier.
    const Expected defaults{true, 500, {9, 768}, {}};
    const struct {
        const char* file;
        Expected expected;
    } cases[] = {
        {"", defaults},
        {"[General]\nmaxItems=0\n", defaults},
        {"[General]\nmaxItems=-5\n", defaults},
        {"[General]\nmaxItems=25\n", {true, 25, {9, 768}, {}}},
        {"[General]\nmaxItems=many\n", defaults},
        {"[General]\nmaxItems=99999999999\n", defaults},
        {"[General]\npastesPlainText=false\n", {false, 500, {9, 768}, {}}},
        {"[General]\npastesPlainText=1\n", defaults},
        {"[General]\npastesPlainText=@Invalid()\n", defaults},
        // A key code without modifiers is that key alone.
        {"[General]\nhotKeyCode=49\n", {true, 500, {49, 0}, {}}},
        {"[General]\nhotKeyCode=49\nhotKeyModifiers=6144\n", {true, 500, {49, 6144}, {}}},
        {"[General]\nhotKeyCode=4294967295\nhotKeyModifiers=4294967295\n",
         {true, 500, {4294967295u, 4294967295u}, {}}},
        // Values a shortcut cannot hold leave the default in force.
        {"[General]\nhotKeyCode=-1\nhotKeyModifiers=256\n", defaults},
        {"[General]\nhotKeyCode=4294967296\n", defaults},
        {"[General]\nhotKeyCode=9\nhotKeyModifiers=-768\n", defaults},
        {"[General]\nhotKeyCode=V\nhotKeyModifiers=768\n", defaults},
        {"[General]\nignoredBundleIDs=org.example.Vault\n",
         {true, 500, {9, 768}, {"org.example.Vault"}}},
        {"[General]\nignoredBundleIDs=b, a, \"c, d\"\n", {true, 500, {9, 768}, {"a", "b", "c, d"}}},
        {"[General]\nignoredBundleIDs=@Invalid()\n", defaults},
        {"[General]\nignoredBundleIDs=@ByteArray(x)\n", defaults},
    };

    for (const auto& c : cases) {
        // Each case gets its own temporary home so nothing carries over from the case before. An
        // empty text means no file is written at all.
        test::TempHome caseHome;
        const QString path = QDir(caseHome.configHome()).filePath("org.varnet.Varnet/settings.ini");
        if (*c.file)
            test::TempHome::writeFile(path, c.file);
        // An empty exclusion set here, so the ignored list compares exactly with what the file
        // holds.
        Settings settings(std::make_unique<QSettings>(path, QSettings::IniFormat), {});
        SCOPED_TRACE(c.file);
        EXPECT_EQ(settings.pastesPlainText(), c.expected.plain);
        EXPECT_EQ(settings.maxItems(), c.expected.maxItems);
        EXPECT_EQ(settings.shortcut(), c.expected.shortcut);
        EXPECT_EQ(settings.sortedIgnoredBundleIDs(), c.expected.ignored);
    }
}

TEST_F(SettingsTest, AssignmentsPersistFireTheirCallbackEveryTimeAndNotifyOnlyOnChange) {
    auto settings = open();
    std::vector<int> limits;
    std::vector<Shortcut> shortcuts;
    int limitSignals = 0, shortcutSignals = 0, plainSignals = 0;
    settings->onLimitChanged = [&](int n) { limits.push_back(n); };
    settings->onShortcutChanged = [&](const Shortcut& s) { shortcuts.push_back(s); };
    QObject::connect(settings.get(), &Settings::maxItemsChanged, [&] { ++limitSignals; });
    QObject::connect(settings.get(), &Settings::shortcutChanged, [&] { ++shortcutSignals; });
    QObject::connect(settings.get(), &Settings::pastesPlainTextChanged, [&] { ++plainSignals; });

    settings->setMaxItems(100);
    settings->setMaxItems(100);
    settings->setMaxItems(-3); // no range check on assignment
    settings->setShortcut({49, 6144});
    settings->setShortcut({49, 6144});
    settings->setPastesPlainText(true);
    settings->setPastesPlainText(false);

    // The callback fires on every assignment, repeats included, so 100 appears twice. The signal
    // counts only the change to 100 and the change to -3.
    EXPECT_EQ(limits, (std::vector<int>{100, 100, -3}));
    EXPECT_EQ(limitSignals, 2);
    EXPECT_EQ(shortcuts.size(), 2u);
    // Two shortcut callbacks but one signal, because the second assignment repeats the first.
    EXPECT_EQ(shortcutSignals, 1);
    // Only the switch to false is a change, since plain text starts out as true.
    EXPECT_EQ(plainSignals, 1);

    const QString text = stored();
    for (const char* line :
         {"maxItems=-3", "hotKeyCode=49", "hotKeyModifiers=6144", "pastesPlainText=false"})
        EXPECT_TRUE(text.contains(line)) << line << "\n" << text.toStdString();

    // A value set after the stored-text check, then read back through a new Settings, shows that
    // the latest assignment reaches the file.
    settings->setMaxItems(1000);
    auto reloaded = open();
    EXPECT_EQ(reloaded->maxItems(), 1000);
    EXPECT_EQ(reloaded->shortcut(), Shortcut({49, 6144}));
    EXPECT_FALSE(reloaded->pastesPlainText());
}

TEST_F(SettingsTest, IgnoreListIsStoredSortedAndHandedOverWithTheFilterExclusions) {
    auto settings = open();
    std::vector<QSet<QString>> received;
    int notifications = 0;
    settings->onIgnoredAppsChanged = [&](const QSet<QString>& ids) { received.push_back(ids); };
    QObject::connect(settings.get(), &Settings::ignoredBundleIDsChanged, [&] { ++notifications; });

    for (const char* id : {"org.c", "org.a", "org.b"})
        settings->toggleIgnored(id);
    // The stored list is sorted and joined with comma and space, whatever the toggle order: c, a,
    // b become a, b, c.
    EXPECT_TRUE(stored().contains("ignoredBundleIDs=org.a, org.b, org.c"))
        << stored().toStdString();
    const QSet<QString> unchanged{"org.a", "org.b", "org.c"};
    EXPECT_EQ(settings->ignoredBundleIDs(), unchanged);

    // Toggling twice leaves the list as it was, yet reports both changes.
    received.clear();
    notifications = 0;
    settings->toggleIgnored("org.b");
    settings->toggleIgnored("org.b");
    EXPECT_EQ(settings->ignoredBundleIDs(), (QSet<QString>{"org.a", "org.b", "org.c"}));
    EXPECT_EQ(received.size(), 2u);
    EXPECT_EQ(notifications, 2);
    EXPECT_TRUE(stored().contains("ignoredBundleIDs=org.a, org.b, org.c"));

    // An emptied list still hands over the filter's own exclusions.
    settings->setIgnoredBundleIDs({});
    EXPECT_EQ(received.back(), kAlwaysExcluded);
    // The persisted list is empty; the exclusions appear only in what the callback receives.
    EXPECT_TRUE(open()->ignoredBundleIDs().isEmpty());
}

TEST_F(SettingsTest, DamagedFileKeepsItsReadableKeysAndACopyOfTheOriginal) {
    // The control byte, the stray brackets and the unclosed group header damage the file, yet
    // maxItems and the shortcut around them must still be read.
    const QByteArray original = "[General]\nmaxItems=250\n\x01garbage ][\nhotKeyCode=49\n"
                                "hotKeyModifiers=4096\n[broken\nkeep=1\n";
    test::TempHome::writeFile(file(), original);
    auto settings = open();
    EXPECT_EQ(settings->maxItems(), 250);
    EXPECT_EQ(settings->shortcut(), Shortcut({49, 4096}));

    // After a write, a reload must still see the readable keys, and the .corrupt copy must hold
    // the file's original bytes unchanged.
    settings->setPastesPlainText(false);
    auto reloaded = open();
    EXPECT_EQ(reloaded->maxItems(), 250);
    EXPECT_EQ(reloaded->shortcut(), Shortcut({49, 4096}));
    EXPECT_FALSE(reloaded->pastesPlainText());
    QFile copy(file() + ".corrupt");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original);
}

TEST_F(SettingsTest, UnwritableFileKeepsTheValueForThisRun) {
    // A file where the settings folder should be.
    test::TempHome::writeFile(QDir(home.configHome()).filePath("org.varnet.Varnet"), "blocker");
    auto settings = open();
    int fired = 0;
    settings->onLimitChanged = [&](int) { ++fired; };
    settings->setMaxItems(2000);
    // The value stays in memory and the callback fires once even though the file cannot be saved,
    // and the blocking file keeps its contents.
    EXPECT_EQ(settings->maxItems(), 2000);
    EXPECT_EQ(fired, 1);
    QFile blocker(QDir(home.configHome()).filePath("org.varnet.Varnet"));
    ASSERT_TRUE(blocker.open(QIODevice::ReadOnly));
    EXPECT_EQ(blocker.readAll(), "blocker");
}

TEST_F(SettingsTest, TerminalPasteKeysAreReadFromTheirGroupAndKeptAcrossWrites) {
    // Written by hand, as the README shows; identifiers with dots and any case survive.
    test::TempHome::writeFile(file(), "[General]\npastesPlainText=true\n\n"
                                      "[TerminalPasteKeys]\nxterm=Ctrl+Shift+V\n"
                                      "com.example.MyTerminal= Shift+Insert \nURxvt=\n");
    {
        auto settings = open();
        // Keys keep their dots and case, values are trimmed of surrounding spaces, and an empty
        // value stays an empty string.
        EXPECT_EQ(settings->terminalPasteKeys(),
                  (QHash<QString, QString>{{"xterm", "Ctrl+Shift+V"},
                                           {"com.example.MyTerminal", "Shift+Insert"},
                                           {"URxvt", ""}}));
        // A change the program writes keeps the user's group.
        settings->setMaxItems(250);
    }
    // Reopening shows that writing maxItems rewrote the file without dropping the hand-written
    // group.
    EXPECT_EQ(open()->terminalPasteKeys().value("com.example.MyTerminal"), "Shift+Insert");
}

TEST_F(SettingsTest, RecordingPauseAndTheNoTrayWindowAreRememberedAcrossStarts) {
    {
        auto settings = open();
        EXPECT_FALSE(settings->recordingPaused());
        EXPECT_FALSE(settings->trayHelpShown());
        std::vector<bool> told;
        int notified = 0;
        settings->onRecordingPausedChanged = [&](bool paused) { told.push_back(paused); };
        QObject::connect(settings.get(), &Settings::recordingPausedChanged, [&] { ++notified; });
        settings->setRecordingPaused(true);
        settings->setRecordingPaused(true);
        settings->setTrayHelpShown(true);
        // The callback hears both assignments, while the signal counts only the first.
        EXPECT_EQ(told, (std::vector<bool>{true, true}));
        EXPECT_EQ(notified, 1) << "observers hear real changes only";
    }
    auto reopened = open();
    EXPECT_TRUE(reopened->recordingPaused());
    EXPECT_TRUE(reopened->trayHelpShown());
    EXPECT_TRUE(stored().contains("recordingPaused=true")) << stored().toStdString();

    // What a hand-edited file may hold.
    for (const auto& [text, paused] :
         std::vector<std::pair<QByteArray, bool>>{{"recordingPaused=false", false},
                                                  {"recordingPaused=TRUE", true},
                                                  {"recordingPaused=1", false},
                                                  {"recordingPaused=", false}}) {
        // Only the word true, in any case, reads as paused; 1 or an empty value read as not
        // paused.
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[General]\n" + text + "\n");
        f.close();
        EXPECT_EQ(open()->recordingPaused(), paused) << text.toStdString();
    }
}

} // namespace
