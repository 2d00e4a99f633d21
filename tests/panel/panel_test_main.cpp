// Runs the panel tests on a virtual X display of their own with openbox managing the windows, so
// focus, stacking and placement are the real ones.
#include "support/virtual_display.h"
#include "support/window_shots.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Runs a program with DISPLAY set to the given display and waits up to 10 s. It returns -1 on
// timeout and the exit code otherwise, copying standard output into output when one is given.
int runOn(const QString& display, const QString& program, const QStringList& arguments,
          QByteArray* output = nullptr) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(10000))
        return -1;
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitCode();
}

} // namespace

int main(int argc, char** argv) {
    QProcess xvfb;
    const QString display = varnet::test::startXvfb(xvfb, {}, QStringLiteral("1280x1024x24"));
    if (display.isEmpty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }

    QProcess openbox;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    openbox.setProcessEnvironment(env);
    openbox.setChildProcessModifier(varnet::test::dieWithParent);
    const QDeadlineTimer deadline(60000);
    bool managed = false;
    // Polls for _NET_SUPPORTING_WM_CHECK on the root window, which a standards-following window
    // manager sets once it manages windows. It restarts openbox whenever it is not running, every
    // 100 ms, for at most 60 s.
    while (!managed && !deadline.hasExpired()) {
        if (openbox.state() == QProcess::NotRunning)
            openbox.start(QStringLiteral("openbox"), {});
        QByteArray out;
        runOn(display, "xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, &out);
        managed = out.contains("window id");
        if (!managed)
            QThread::msleep(100);
    }
    if (!managed) {
        std::fprintf(stderr, "openbox did not start\n");
        return 1;
    }

    // Set only after the window manager is up, so the Qt application opens on the virtual display
    // through the xcb platform.
    qputenv("DISPLAY", display.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The inner block destroys QApplication before openbox and Xvfb are terminated, so the display
    // connection closes while the server still runs.
    int result = 0;
    {
        QApplication app(argc, argv);
        varnet::test::applyShotPalette();
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    openbox.terminate();
    openbox.waitForFinished(3000);
    xvfb.terminate();
    xvfb.waitForFinished(3000);
    return result;
}
