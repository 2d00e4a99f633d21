/*
 * End-to-end check that launching with VARNET_ICON_DUMP makes the app write its icons as PNG files
 * into the given folder. The test installs the app's desktop entry, its SVG icon and a minimal
 * hicolor theme index under the temporary XDG data folder. It then launches the app, lists the
 * dump folder, and checks which files appear and that each one is 128 by 128.
 */
#include "desktop/desktop_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

using varnet::test::DesktopTest;

namespace {

class IconDumpTest : public DesktopTest {
protected:
    // An ASSERT inside a helper returns only from the helper, so a failed open skips the write but
    // the test goes on.
    void write(const QString& path, const QByteArray& content) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QStringList dumped() const {
        return QDir(home() + "/dump").entryList({"*.png"}, QDir::Files, QDir::Name);
    }
};

TEST_F(IconDumpTest, LaunchWritesTheApplicationsIconsBeforeAndAfterAssigningOne) {
    // Our entry and icon installed as a package would install them, in the user's data folder.
    QFile svg(QStringLiteral(VARNET_SOURCE_DIR) +
              "/src/ui/common/resources/icons/org.varnet.Varnet.svg");
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    // The index declares one scalable folder with a nominal size of 128, the same size later
    // checked for every dumped image.
    write(dataHome() + "/icons/hicolor/index.theme",
          "[Icon Theme]\nName=Hicolor\nDirectories=scalable/apps\n\n"
          "[scalable/apps]\nSize=128\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    write(dataHome() + "/icons/hicolor/scalable/apps/org.varnet.Varnet.svg", svg.readAll());
    write(dataHome() + "/applications/org.varnet.Varnet.desktop",
          "[Desktop Entry]\nType=Application\nName=Varnet\nExec=varnet\nIcon=org.varnet.Varnet\n");
    // The folder is created before launch, since the app is given only its path.
    QDir().mkpath(home() + "/dump");

    QProcessEnvironment extra;
    extra.insert("VARNET_ICON_DUMP", home() + "/dump");
    // launch waits for "launch finished", so the dumps are expected to be on disk by then; dumped
    // is read once, with no polling.
    launch(extra);
    const QStringList files = dumped();
    // The window icon exists only once assigned; the generic icon depends on the system's theme.
    for (const char* expected :
         {"before-assignment-applicationIconName.png", "before-assignment-iconForFile.png",
          "after-assignment-applicationIconImage.png", "after-assignment-applicationIconName.png",
          "after-assignment-iconForFile.png"})
        EXPECT_TRUE(files.contains(expected))
            << expected << " in " << files.join(' ').toStdString();
    // No image can be dumped for the window icon before one has been assigned.
    EXPECT_FALSE(files.contains("before-assignment-applicationIconImage.png"));
    // Every PNG present is checked, including ones not in the expected list. An unreadable file
    // gives a null image, whose size is not 128 by 128.
    for (const QString& file : files) {
        const QImage image(home() + "/dump/" + file);
        EXPECT_EQ(image.size(), QSize(128, 128)) << file.toStdString();
    }
    // SIGTERM is expected to give a clean exit with code 0.
    EXPECT_EQ(terminateApp(), 0);
}

} // namespace
