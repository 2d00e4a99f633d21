#include "ui/common/app_icon_provider.h"

#include "core/app_identity.h"
#include "platform/linux/desktop_app_directory.h"
#include "support/installed_apps.h"
#include "ui/common/icon_diagnostics.h"
#include "ui/common/symbol_icon.h"
#include "ui/panel/app_icon_image_provider.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace varnet {
namespace {

using test::InstalledApps;

// The real directory, counting what it is asked.
class CountingDirectory : public AppDirectory {
public:
    std::optional<Entry> lookup(const QString& bundleID) const override {
        ++lookups;
        return real.lookup(bundleID);
    }
    QIcon icon(const QString& bundleID) const override {
        ++icons;
        return real.icon(bundleID);
    }
    DesktopAppDirectory real;
    mutable int lookups = 0;
    mutable int icons = 0;
};

class AppIconProviderTest : public ::testing::Test {
protected:
    AppIconProviderTest() : directory(std::make_shared<CountingDirectory>()), provider(directory) {
        apps.installThemeIcon("example-editor", Qt::green);
        InstalledApps::installApp(apps.shared(), "org.example.Editor",
                                  "[Desktop Entry]\nName=Editor\nIcon=example-editor\n");
        InstalledApps::installApp(apps.shared(), "google-chrome",
                                  "[Desktop Entry]\nName=Google Chrome\nIcon=example-editor\n");
        InstalledApps::installApp(apps.shared(), "nameless", "[Desktop Entry]\nIcon=nothing\n");
    }

    InstalledApps apps;
    std::shared_ptr<CountingDirectory> directory;
    AppIconProvider provider;
};

TEST(AppIconProviderNames, DropEveryDotAppAndEveryGoogleAndSpace) {
    const std::pair<const char*, const char*> cases[] = {
        {"Google Chrome", "Chrome"},
        {"Google Chrome.app", "Chrome"},
        {"Notes.app", "Notes"},
        {"My Google Tools", "My Tools"},
        {"Google", "Google"},
        {"google chrome", "google chrome"}, // case-sensitive
        {"A.app.app Google Google X", "A X"},
        {"Firefox", "Firefox"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(AppIconProvider::displayName(name), expected) << name;
}

TEST_F(AppIconProviderTest, AnswersComeFromTheEntryAndAreRememberedEvenWhenNone) {
    EXPECT_EQ(provider.name(QStringLiteral("google-chrome")), QStringLiteral("Chrome"));
    EXPECT_EQ(provider.name(QStringLiteral("org.example.Editor")), QStringLiteral("Editor"));
    EXPECT_EQ(provider.name(QStringLiteral("org.example.Missing")), std::nullopt);
    EXPECT_EQ(provider.name(QStringLiteral("nameless")), std::nullopt);
    EXPECT_EQ(provider.name(std::nullopt), std::nullopt);
    EXPECT_EQ(directory->lookups, 4);

    // Even once the application is installed, the remembered answer stands.
    InstalledApps::installApp(apps.dataHome(), "org.example.Missing",
                              "[Desktop Entry]\nName=Late\n");
    for (const char* id :
         {"google-chrome", "org.example.Editor", "org.example.Missing", "nameless"})
        provider.name(QString::fromLatin1(id));
    EXPECT_EQ(directory->lookups, 4);

    EXPECT_FALSE(provider.icon(QStringLiteral("org.example.Editor")).isNull());
    EXPECT_TRUE(provider.icon(QStringLiteral("org.example.Missing")).isNull());
    EXPECT_TRUE(provider.icon(QStringLiteral("nameless")).isNull());
    EXPECT_TRUE(provider.icon(std::nullopt).isNull());
    provider.icon(QStringLiteral("org.example.Editor"));
    provider.icon(QStringLiteral("org.example.Missing"));
    EXPECT_EQ(directory->icons, 3);

    // A new directory starts afresh.
    provider.setDirectory(std::make_shared<CountingDirectory>());
    EXPECT_EQ(provider.name(QStringLiteral("org.example.Missing")), QStringLiteral("Late"));
}

TEST_F(AppIconProviderTest, WithoutADirectoryNothingIsKnownOrRemembered) {
    AppIconProvider bare;
    EXPECT_EQ(bare.name(QStringLiteral("org.example.Editor")), std::nullopt);
    EXPECT_TRUE(bare.icon(QStringLiteral("org.example.Editor")).isNull());
    bare.setDirectory(directory);
    EXPECT_EQ(bare.name(QStringLiteral("org.example.Editor")), QStringLiteral("Editor"));
    EXPECT_FALSE(bare.icon(QStringLiteral("org.example.Editor")).isNull());
}

TEST_F(AppIconProviderTest, QmlImagesShowApplicationIconsAtTheirSize) {
    QQmlEngine engine;
    engine.addImageProvider(AppIconImageProvider::kProviderId, new AppIconImageProvider(provider));
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        Item {
            property alias known: known
            property alias unknown: unknown
            Image { id: known; source: "image://appicon/" + encodeURIComponent("org.example.Editor"); sourceSize: Qt.size(28, 28) }
            Image { id: unknown; source: "image://appicon/org.example.Missing" }
        })",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << qPrintable(component.errorString());
    auto* known = root->property("known").value<QQuickItem*>();
    auto* unknown = root->property("unknown").value<QQuickItem*>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return known->property("status").toInt() != 2; }, 5000));
    EXPECT_EQ(known->property("status").toInt(), 1) << "Image.Ready";
    EXPECT_EQ(known->implicitWidth(), 28);
    ASSERT_TRUE(QTest::qWaitFor([&] { return unknown->property("status").toInt() != 2; }, 5000));
    EXPECT_EQ(unknown->property("status").toInt(), 3) << "Image.Error";

    AppIconImageProvider images(provider);
    QSize size;
    EXPECT_EQ(images.requestPixmap("org.example.Editor", &size, {}).size(), QSize(64, 64));
    EXPECT_EQ(images.requestPixmap("org.example.Editor", &size, {0, 20}).size(), QSize(20, 20));
    EXPECT_EQ(images.requestPixmap("org.example.Editor", &size, {256, 256}).size(),
              QSize(256, 256));
    EXPECT_TRUE(images.requestPixmap("", &size, {16, 16}).isNull());
}

class IconDiagnosticsTest : public ::testing::Test {
protected:
    IconDiagnosticsTest() {
        m_savedDump = qgetenv("VARNET_ICON_DUMP");
        m_savedIcon = QGuiApplication::windowIcon();
        QGuiApplication::setWindowIcon(QIcon());
    }
    ~IconDiagnosticsTest() override {
        QGuiApplication::setWindowIcon(m_savedIcon);
        if (m_savedDump.isNull())
            qunsetenv("VARNET_ICON_DUMP");
        else
            qputenv("VARNET_ICON_DUMP", m_savedDump);
    }
    QStringList written() const { return QDir(dump.path()).entryList(QDir::Files, QDir::Name); }

    InstalledApps apps;
    DesktopAppDirectory directory;
    QTemporaryDir dump;
    QByteArray m_savedDump;
    QIcon m_savedIcon;
};

TEST_F(IconDiagnosticsTest, WritesNothingWithoutTheVariable) {
    qunsetenv("VARNET_ICON_DUMP");
    QGuiApplication::setWindowIcon(QIcon(symbolIcon::path("org.varnet.Varnet")));
    // Run from the dump folder, so that a missing check would write into it.
    const QString saved = QDir::currentPath();
    QDir::setCurrent(dump.path());
    iconDiagnostics::dumpIfRequested("after-assignment", directory);
    QDir::setCurrent(saved);
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(IconDiagnosticsTest, WritesEachIconThatExistsAt128Pixels) {
    qputenv("VARNET_ICON_DUMP", dump.path().toUtf8());
    iconDiagnostics::dumpIfRequested("before-assignment", directory);
    EXPECT_TRUE(written().isEmpty()) << "no icon exists yet";

    // Our own entry and icon installed, and a theme with the generic application icon.
    apps.installThemeIcon(kBundleIdentifier, Qt::blue);
    apps.installThemeIcon("application-x-executable", Qt::gray);
    InstalledApps::installApp(apps.shared(), kBundleIdentifier,
                              "[Desktop Entry]\nName=Varnet\nIcon=org.varnet.Varnet\n");
    QGuiApplication::setWindowIcon(QIcon(symbolIcon::path("org.varnet.Varnet")));
    DesktopAppDirectory fresh; // the other one read the applications folders already
    iconDiagnostics::dumpIfRequested("after-assignment", fresh);
    EXPECT_EQ(written(),
              QStringList({"after-assignment-applicationIconImage.png",
                           "after-assignment-applicationIconName.png",
                           "after-assignment-generic.png", "after-assignment-iconForFile.png"}));
    for (const QString& file : written()) {
        const QImage image(dump.filePath(file));
        EXPECT_EQ(image.size(), QSize(128, 128)) << file.toStdString();
        EXPECT_TRUE(image.hasAlphaChannel()) << file.toStdString();
    }
    // The themed icon fills the bitmap; it is drawn larger than the theme's 48 pixels.
    const QImage themed(dump.filePath("after-assignment-applicationIconName.png"));
    EXPECT_EQ(themed.pixelColor(120, 120), QColor(Qt::blue));
    EXPECT_EQ(themed.pixelColor(4, 4), QColor(Qt::blue));

    // A folder that is not there is no failure of the launch.
    qputenv("VARNET_ICON_DUMP", (dump.path() + "/missing").toUtf8());
    iconDiagnostics::dumpIfRequested("after-assignment", fresh);
}

} // namespace
} // namespace varnet
