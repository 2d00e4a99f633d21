#include "core/app_identity.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_workspace.h"
#include "support/temp_home.h"

#include <QDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace varnet {
namespace {

class X11WorkspaceTest : public ::testing::Test {
protected:
    X11WorkspaceTest() : x11(X11Connection::fromApplication()) {}

    // A top-level window of another client with the given WM_CLASS (instance, class).
    uint32_t foreignWindow(const QByteArray& instance, const QByteArray& className) {
        xcb_connection_t* c = x11->connection();
        const uint32_t window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, uint32_t(x11->rootWindow()), 0, 0, 10,
                          10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        const QByteArray wmClass = instance + '\0' + className + '\0';
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(wmClass.size()), wmClass.constData());
        return window;
    }
    // What a window manager announces as the active window.
    void activate(uint32_t window) {
        xcb_change_property(x11->connection(), XCB_PROP_MODE_REPLACE, uint32_t(x11->rootWindow()),
                            uint32_t(x11->atom("_NET_ACTIVE_WINDOW")), XCB_ATOM_WINDOW, 32, 1,
                            &window);
        xcb_flush(x11->connection());
    }

    test::TempHome home;
    std::shared_ptr<X11Connection> x11;
};

TEST_F(X11WorkspaceTest, NamesTheActiveWindowByDesktopEntryThenWindowClass) {
    test::TempHome::writeFile(
        QDir(home.dataHome()).filePath("applications/org.example.Notes.desktop"),
        "[Desktop Entry]\nName=Notes\nStartupWMClass=NotesWindow\n");
    test::TempHome::writeFile(QDir(home.dataHome()).filePath("applications/sketch-pad.desktop"),
                              "[Desktop Entry]\nName=Sketch\n");
    X11Workspace workspace(x11);

    const struct {
        QByteArray instance, className;
        QString expected;
    } cases[] = {
        {"notes", "NotesWindow", "org.example.Notes"}, // StartupWMClass
        {"notes", "noteswindow", "org.example.Notes"}, // the same, ignoring case
        {"sketch-pad", "Sketch", "sketch-pad"},        // file name, by instance
        {"term", "Odd Terminal", "Odd Terminal"},      // no entry: the class
        {"lonely", "", "lonely"},                      // no class: the instance
    };
    for (const auto& c : cases) {
        const uint32_t window = foreignWindow(c.instance, c.className);
        activate(window);
        const auto app = workspace.frontmostApplication();
        ASSERT_TRUE(app.has_value()) << c.instance.data();
        EXPECT_EQ(app->bundleID, c.expected) << c.instance.data();
        EXPECT_EQ(app->windowId, window);
    }

    // A window of this process is the application itself.
    QWindow own;
    own.create();
    activate(uint32_t(own.winId()));
    EXPECT_EQ(workspace.frontmostApplication()->bundleID, kBundleIdentifier);

    activate(XCB_NONE);
    EXPECT_FALSE(workspace.frontmostApplication().has_value());
}

} // namespace
} // namespace varnet
