/*
 * Sets up the Qt application a benchmark program asks for, then hands the command line to Google
 * Benchmark. For the virtual X11 case it starts Xvfb and openbox first, and they are killed when
 * run returns.
 */
#include "support/bench_main.h"
#include "support/virtual_display.h"

#include <QApplication>
#include <QProcess>
#include <QThread>
#include <benchmark/benchmark.h>
#include <memory>

namespace varnet::bench {

namespace {

// A fresh Xvfb display with openbox managing it, for the benchmark's whole run.
class VirtualDisplay {
public:
    void start() {
        // DISPLAY must be set before the QApplication in run is constructed, so that the xcb
        // platform connects to this display.
        qputenv("DISPLAY", test::startXvfb(m_xvfb, {}, QStringLiteral("1920x1080x24")).toLatin1());
        m_windowManager.setChildProcessModifier(test::dieWithParent);
        m_windowManager.start("openbox", {});
        // Gives openbox a fixed half-second to come up; nothing checks that it has.
        QThread::msleep(500);
    }
    ~VirtualDisplay() {
        // The window manager is stopped before the display it runs on.
        for (QProcess* process : {&m_windowManager, &m_xvfb}) {
            process->kill();
            process->waitForFinished();
        }
    }

private:
    QProcess m_xvfb;
    QProcess m_windowManager;
};

int runBenchmarks(int& argc, char** argv) {
    // Initialize consumes the benchmark flags from argc and argv. The status is 0 whatever the
    // benchmarks did.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace

int run(int argc, char** argv, Display display) {
    switch (display) {
    case Display::none: {
        QCoreApplication app(argc, argv);
        return runBenchmarks(argc, argv);
    }
    case Display::offscreen: {
        // The platform is read when the application is constructed, so the variable is set first.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return runBenchmarks(argc, argv);
    }
    case Display::virtualX11: {
        // Declared before the application, so the display outlives it.
        VirtualDisplay virtualDisplay;
        virtualDisplay.start();
        qputenv("QT_QPA_PLATFORM", "xcb");
        QApplication app(argc, argv);
        return runBenchmarks(argc, argv);
    }
    }
    // Reached only for a value outside the three enumerators.
    return 1;
}

} // namespace varnet::bench
