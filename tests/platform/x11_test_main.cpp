// Runs the platform tests on a virtual X display of their own, so the X11 services talk to a
// real server whatever the environment offers.
#include "support/virtual_display.h"

#include <QGuiApplication>
#include <QProcess>
#include <cstdio>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QProcess xvfb;
    const QString display = varnet::test::startXvfb(xvfb, {}, QStringLiteral("640x480x24"));
    if (display.isEmpty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    qputenv("DISPLAY", display.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    int result = 0;
    {
        QGuiApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    xvfb.terminate();
    xvfb.waitForFinished(3000);
    return result;
}
