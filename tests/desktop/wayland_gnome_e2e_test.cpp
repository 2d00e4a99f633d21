#include "desktop/capture_desktop_test.h"
#include "support/headless_mutter.h"
#include "support/virtual_display.h"

namespace varnet {
namespace {

// GNOME's mutter offers no data-control protocol: in its session Varnet uses the X11
// services through XWayland.
class GnomeSessionTest : public test::CaptureDesktopTest {
protected:
    void SetUp() override {
        CaptureDesktopTest::SetUp();
        if (HasFatalFailure())
            return;
        QString error;
        ASSERT_TRUE(mutter.start(&error)) << error.toStdString();
    }
    QProcessEnvironment sessionEnvironment() const {
        QProcessEnvironment env = environment();
        env.insert("WAYLAND_DISPLAY", mutter.socket());
        env.insert("DISPLAY", mutter.xDisplay());
        env.insert("XAUTHORITY", mutter.xAuthority());
        return env;
    }
    // Runs a client of the session; its exit code, or -1 when it did not end in time.
    int runInSession(const QString& program, const QStringList& arguments,
                     const QByteArray& input = {}, QByteArray* output = nullptr) {
        QProcess process;
        process.setProcessEnvironment(sessionEnvironment());
        process.setChildProcessModifier(test::dieWithParent);
        process.start(program, arguments);
        process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(3000);
            return -1;
        }
        if (output)
            *output = process.readAllStandardOutput() + process.readAllStandardError();
        return process.exitCode();
    }

    test::HeadlessMutter mutter;
};

// mutter hands a Wayland client's copy to XWayland's clipboard, where Varnet sees it as it
// sees an X11 application's.
TEST_F(GnomeSessionTest, UsesX11ThroughXWaylandAndRecordsCopiesOfX11AndWaylandApplications) {
    QProcessEnvironment session = sessionEnvironment();
    // No platform named, as in a GNOME session: Varnet puts Qt on XWayland itself, where the
    // X11 services need it.
    session.insert("QT_QPA_PLATFORM", "");
    launch(session);
    EXPECT_TRUE(
        waitForLog("windows through XWayland, where the X11 services run (Qt platform xcb)"))
        << dump().toStdString();
    EXPECT_TRUE(waitForLog("session: X11 through XWayland: the compositor on " + mutter.socket() +
                           " offers no data-control protocol"))
        << dump().toStdString();
    ASSERT_EQ(runInSession("xclip", {"-selection", "clipboard", "-i"}, "copied in an X11 app"), 0);
    ASSERT_TRUE(waitForItems(1)) << dump().toStdString();
    EXPECT_EQ(items()[0].previewText.value_or(QString()), QStringLiteral("copied in an X11 app"));

    QProcess wlCopy;
    wlCopy.setProcessEnvironment(sessionEnvironment());
    wlCopy.setChildProcessModifier(test::dieWithParent);
    wlCopy.start("wl-copy", {"--foreground", "--", "copied in a Wayland app"});
    ASSERT_TRUE(waitForItems(2)) << dump().toStdString()
                                 << QString::fromUtf8(wlCopy.readAllStandardError()).toStdString();
    EXPECT_EQ(items()[0].previewText.value_or(QString()),
              QStringLiteral("copied in a Wayland app"));
    wlCopy.kill();
    wlCopy.waitForFinished(3000);
}

} // namespace
} // namespace varnet
