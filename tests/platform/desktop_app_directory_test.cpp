/*
 * Tests how DesktopAppDirectory finds application entries and their icons, and how DesktopEntry
 * orders locale keys, using folders that InstalledApps provides. The fixture installs theme icons
 * and image files in distinct solid colours, so a test can tell which source an icon came from by
 * the colour at its centre. Each test writes its entries before it creates the directory, and the
 * locale cases set LANG, LANGUAGE or LC_ALL before each lookup or call.
 */
#include "platform/linux/desktop_app_directory.h"
#include "platform/linux/desktop_entry.h"
#include "support/installed_apps.h"

#include <QDir>
#include <QIcon>
#include <QImage>
#include <gtest/gtest.h>

namespace varnet {
namespace {

using test::InstalledApps;

// Samples the middle pixel of a 32×32 rendering at scale 1, so an icon is known by its fill colour
// alone; a null image yields an invalid QColor, which no expected colour equals.
QColor centreOf(const QIcon& icon) {
    const QImage image = icon.pixmap(QSize(32, 32), 1.0).toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

class DesktopAppDirectoryTest : public ::testing::Test {
protected:
    // The two theme icons are found by name, while the two PNGs are reached by path, one in the
    // shared pixmaps folder and one in the home art folder; four colours let the icon test tell
    // all four apart.
    DesktopAppDirectoryTest() : apps("de_CH.UTF-8") {
        apps.installThemeIcon("example-editor", Qt::green);
        apps.installThemeIcon("org.example.NoIcon", Qt::blue);
        InstalledApps::install(shared() + "/pixmaps/oldapp.png", InstalledApps::png(Qt::magenta));
        InstalledApps::install(apps.home() + "/art/chrome.png", InstalledApps::png(Qt::red));
    }

    QString shared() const { return apps.shared(); }
    static void installApp(const QString& folder, const QString& id, const QByteArray& entry) {
        InstalledApps::installApp(folder, id, entry);
    }
    static void install(const QString& path, const QByteArray& content) {
        InstalledApps::install(path, content);
    }

    InstalledApps apps;
};

TEST_F(DesktopAppDirectoryTest, NamesComeFromTheEntryInTheUsersLanguage) {
    installApp(shared(), "org.example.Editor",
               "[Desktop Entry]\nType=Application\nName=Editor\nName[de]=Bearbeiter\n"
               "Name[de_CH]=Editör\nName[fr]=Éditeur\nIcon=example-editor\n"
               "StartupWMClass=ExampleEd\n\n[Desktop Action new]\nName=New Window\n");
    // de_AT falls back from a region with no name to the bare language, and neither the codeset
    // nor the @euro modifier stops that; with LANGUAGE it:fr:de, the first listed language that
    // has a name, fr, wins over it, which has none.
    const struct {
        const char* lang;
        const char* language;
        const char* expected;
    } cases[] = {
        {"de_CH.UTF-8", "", "Editör"},
        {"de_AT.UTF-8", "", "Bearbeiter"},
        {"de_DE.UTF-8@euro", "", "Bearbeiter"},
        {"it_IT.UTF-8", "", "Editor"},
        {"it_IT.UTF-8", "it:fr:de", "Éditeur"},
        {"C.UTF-8", "de", "Editor"}, // LANGUAGE does not count under the C locale
        {"", "", "Editor"},
    };
    for (const auto& c : cases) {
        qputenv("LANG", c.lang);
        qputenv("LANGUAGE", c.language);
        // A new directory for each case, since the environment changes before each one.
        DesktopAppDirectory directory;
        const auto entry = directory.lookup("org.example.Editor");
        ASSERT_TRUE(entry) << c.lang;
        EXPECT_EQ(entry->name, QString::fromUtf8(c.expected)) << c.lang << " / " << c.language;
        EXPECT_EQ(entry->iconName, "example-editor");
    }
}

TEST_F(DesktopAppDirectoryTest, EntriesAreFoundByIdThenAsWindowsNameThem) {
    installApp(shared(), "org.example.Editor",
               "[Desktop Entry]\nName=Editor\nStartupWMClass=ExampleEd\n");
    installApp(shared() + "/applications", "sub", "[Desktop Entry]\nName=In a folder\n");
    // The user's own entry overrides the system's.
    installApp(shared(), "shadowed", "[Desktop Entry]\nName=System\n");
    installApp(apps.dataHome(), "shadowed", "[Desktop Entry]\nName=Mine\n");
    installApp(apps.more(), "later", "[Desktop Entry]\nName=Later folder\n");
    DesktopAppDirectory directory;
    // Lookup is expected to ignore case, to accept the StartupWMClass value as a second key, to
    // name an entry in a subfolder by joining folder and file with a dash, and to find ids that
    // exist only in the extra folder.
    const std::pair<const char*, const char*> cases[] = {
        {"org.example.Editor", "Editor"},
        {"ORG.EXAMPLE.EDITOR", "Editor"},
        {"ExampleEd", "Editor"},
        {"exampleed", "Editor"},
        {"applications-sub", "In a folder"},
        {"shadowed", "Mine"},
        {"later", "Later folder"},
    };
    for (const auto& [id, name] : cases) {
        const auto entry = directory.lookup(id);
        ASSERT_TRUE(entry) << id;
        EXPECT_EQ(entry->name, name) << id;
    }
    // Editor is the Name value, not an id or window class, so a display name alone must not match;
    // an empty id must not match either.
    for (const char* unknown : {"org.example.Missing", "", "Editor"})
        EXPECT_FALSE(directory.lookup(unknown)) << unknown;
    // An unknown id gives a null icon rather than failing.
    EXPECT_TRUE(directory.icon("org.example.Missing").isNull());
}

TEST_F(DesktopAppDirectoryTest, OddAndMissingKeysAreReadSafely) {
    installApp(shared(), "odd",
               "# a comment\n\nGarbage before any group\n[Desktop Entry]\n"
               "  Name  =  Tab\\tand\\sspace\\\\  \r\nNo equals sign here\n=value without key\n"
               "Name[xx\nIcon=\nHidden=false\n");
    installApp(shared(), "nameless", "[Desktop Entry]\nType=Application\nExec=true\n");
    installApp(shared(), "hidden", "[Desktop Entry]\nName=Gone\nHidden=true\n");
    installApp(shared(), "groupless", "Name=No group\n");
    installApp(shared(), "second-group",
               "[Desktop Action x]\nName=Action\n[Desktop Entry]\nName=Entry\n");
    // The explicit length keeps the leading zero byte from ending the data.
    installApp(shared(), "binary", QByteArray("\x00\xff\xfe[Desktop Entry]\n\xc3\x28", 20));
    installApp(shared(), "twice", "[Desktop Entry]\nName=First\nName=Second\n");
    DesktopAppDirectory directory;

    const auto odd = directory.lookup("odd");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->name, "Tab\tand space\\");
    EXPECT_EQ(odd->iconName, "");
    EXPECT_TRUE(directory.icon("odd").isNull());

    // An entry without Name is still found, with an empty name.
    const auto nameless = directory.lookup("nameless");
    ASSERT_TRUE(nameless);
    EXPECT_EQ(nameless->name, "");

    // Hidden=true removes an entry from lookup, and lines outside any group do not make an entry.
    EXPECT_FALSE(directory.lookup("hidden"));
    EXPECT_FALSE(directory.lookup("groupless"));
    // Only the [Desktop Entry] group counts, even when another group comes first, and of two Name
    // lines the later one is used.
    EXPECT_EQ(directory.lookup("second-group").value().name, "Entry");
    EXPECT_EQ(directory.lookup("twice").value().name, "Second");
    directory.lookup("binary"); // no crash is all that is asked of it
}

TEST_F(DesktopAppDirectoryTest, IconsComeFromTheThemeAPathOrThePixmapsFolder) {
    installApp(shared(), "org.example.Editor", "[Desktop Entry]\nName=E\nIcon=example-editor\n");
    installApp(shared(), "google-chrome",
               ("[Desktop Entry]\nName=Google Chrome\nIcon=" + apps.home() + "/art/chrome.png\n")
                   .toUtf8());
    // with-suffix and stale-path both expect the green theme icon: a name with an image suffix, or
    // a full path that does not exist, still falls back to the theme icon of that base name.
    installApp(shared(), "with-suffix", "[Desktop Entry]\nName=S\nIcon=example-editor.png\n");
    installApp(shared(), "stale-path",
               "[Desktop Entry]\nName=P\nIcon=/nowhere/icons/example-editor.png\n");
    // oldapp has no theme icon, so its magenta image can only come from the pixmaps folder.
    installApp(shared(), "oldapp", "[Desktop Entry]\nName=Old\nIcon=oldapp\n");
    // With no Icon key, the entry id itself is expected to name the theme icon, blue here.
    installApp(shared(), "org.example.NoIcon", "[Desktop Entry]\nName=No icon key\n");
    installApp(shared(), "not-an-image",
               ("[Desktop Entry]\nName=N\nIcon=" + apps.home() + "/art/notes.txt\n").toUtf8());
    install(apps.home() + "/art/notes.txt", "not an image");
    installApp(shared(), "unknown-icon", "[Desktop Entry]\nName=U\nIcon=no-such-icon\n");
    DesktopAppDirectory directory;

    const std::pair<const char*, QColor> cases[] = {
        {"org.example.Editor", Qt::green}, {"google-chrome", Qt::red},
        {"with-suffix", Qt::green},        {"stale-path", Qt::green},
        {"oldapp", Qt::magenta},           {"org.example.NoIcon", Qt::blue},
    };
    for (const auto& [id, colour] : cases) {
        const QIcon icon = directory.icon(id);
        ASSERT_FALSE(icon.isNull()) << id;
        EXPECT_EQ(centreOf(icon), colour) << id;
    }
    // A path to a file that is not an image, or a name found nowhere, gives a null icon.
    EXPECT_TRUE(directory.icon("not-an-image").isNull());
    EXPECT_TRUE(directory.icon("unknown-icon").isNull());
}

TEST_F(DesktopAppDirectoryTest, NamesTooLongToShowAreCutAtACharacter) {
    const QString accented = QStringLiteral("e\u0301");           // é as a letter and its accent
    const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD"); // 👍🏽: four code units
    const QString ellipsis = QStringLiteral("…");
    // The expected names show a limit of 100 characters, counted as user-perceived characters
    // rather than code units, with an ellipsis only when text is cut: 99 accented letters plus x
    // make 100 and yz is dropped, and 150 thumbs of four code units each keep 100.
    const struct {
        const char* id;
        QString name;
        QString shown;
    } cases[] = {
        {"megabyte", QString(1'000'000, u'A'), QString(100, u'A') + ellipsis},
        {"hundred", QString(100, u'B'), QString(100, u'B')},
        {"accents", accented.repeated(99) + QStringLiteral("xyz"),
         accented.repeated(99) + QStringLiteral("x") + ellipsis},
        {"emoji", thumb.repeated(150), thumb.repeated(100) + ellipsis},
        // One character under thousands of marks is no name to show.
        {"marks", QStringLiteral("a") + QString(5000, QChar(0x0301)) + QStringLiteral("b"),
         ellipsis},
        {"short", QStringLiteral("Editor"), QStringLiteral("Editor")},
    };
    // All entries are written before the directory is created.
    for (const auto& c : cases)
        installApp(shared(), c.id, "[Desktop Entry]\nName=" + c.name.toUtf8() + "\n");
    DesktopAppDirectory directory;
    for (const auto& c : cases) {
        const auto entry = directory.lookup(c.id);
        ASSERT_TRUE(entry) << c.id;
        EXPECT_EQ(entry->name, c.shown) << c.id << ": " << entry->name.size() << " code units";
    }
}

TEST(DesktopEntry, LocaleKeysRunFromTheMostSpecific) {
    // Keys run lang_COUNTRY@modifier, lang_COUNTRY, lang@modifier, lang, with the codeset dropped;
    // LC_ALL overrides LANG, LANGUAGE entries come before those from LANG, and C or POSIX give no
    // keys even when LANGUAGE is set.
    const struct {
        const char* lcAll;
        const char* lang;
        const char* language;
        QStringList expected;
    } cases[] = {
        {"", "de_CH.UTF-8@euro", "", {"de_CH@euro", "de_CH", "de@euro", "de"}},
        {"", "sr_RS@latin", "", {"sr_RS@latin", "sr_RS", "sr@latin", "sr"}},
        {"pt_BR.UTF-8", "de_DE.UTF-8", "", {"pt_BR", "pt"}},
        {"", "fr_FR.UTF-8", "it:de_AT", {"it", "de_AT", "de", "fr_FR", "fr"}},
        {"", "en", "", {"en"}},
        {"", "C", "de", {}},
        {"POSIX", "de_DE", "", {}},
        {"", "", "", {}},
    };
    // Saved so the environment can be restored after the loop; isNull tells an unset variable from
    // one set to empty.
    const QByteArray saved[3] = {qgetenv("LC_ALL"), qgetenv("LANG"), qgetenv("LANGUAGE")};
    const QByteArray savedMessages = qgetenv("LC_MESSAGES");
    // Cleared so that a value from the surrounding environment cannot take part in the cases.
    qunsetenv("LC_MESSAGES");
    for (const auto& c : cases) {
        qputenv("LC_ALL", c.lcAll);
        qputenv("LANG", c.lang);
        qputenv("LANGUAGE", c.language);
        EXPECT_EQ(DesktopEntry::localeKeys(), c.expected) << c.lcAll << " " << c.lang;
    }
    const char* names[] = {"LC_ALL", "LANG", "LANGUAGE"};
    for (int i = 0; i < 3; ++i)
        if (saved[i].isNull())
            qunsetenv(names[i]);
        else
            qputenv(names[i], saved[i]);
    // Restored only if it was set, since it was unset above.
    if (!savedMessages.isNull())
        qputenv("LC_MESSAGES", savedMessages);
}

} // namespace
} // namespace varnet
