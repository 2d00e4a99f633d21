// Runs the window tests on a virtual X display of their own: Xvfb started without the XTEST
// extension (so this process is not trusted to send input) and openbox to activate windows.
#include "support/virtual_display.h"
#include "support/window_shots.h"
#include "ui/common/desktop_key_names.h"

#include <QApplication>
#include <QProcess>
#include <QThread>
#include <cstdio>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QProcess xvfb;
    const QString display =
        varnet::test::startXvfb(xvfb, {QStringLiteral("-extension"), QStringLiteral("XTEST")});
    if (display.isEmpty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    qputenv("DISPLAY", display.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QProcess windowManager;
    windowManager.setChildProcessModifier(varnet::test::dieWithParent);
    windowManager.start(QStringLiteral("openbox"), {});
    // openbox announces itself on the root window once it manages windows.
    for (int i = 0; i < 300; ++i) {
        QProcess probe;
        probe.start(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"});
        probe.waitForFinished(2000);
        if (probe.readAllStandardOutput().contains("window id"))
            break;
        if (windowManager.state() == QProcess::NotRunning)
            windowManager.start(QStringLiteral("openbox"), {});
        QThread::msleep(100);
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        varnet::DesktopKeyNames::install();
        varnet::test::applyShotPalette();
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    windowManager.terminate();
    windowManager.waitForFinished(3000);
    xvfb.terminate();
    xvfb.waitForFinished(3000);
    return result;
}
