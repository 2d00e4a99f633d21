#include "support/bench_main.h"

#include <QApplication>
#include <QProcess>
#include <QThread>
#include <benchmark/benchmark.h>
#include <csignal>
#include <memory>
#include <sys/prctl.h>

namespace varnet::bench {

namespace {

// Xvfb picks a free display and writes its number to the given descriptor; openbox manages it.
class VirtualDisplay {
public:
    void start() {
        m_xvfb.setChildProcessModifier(dieWithParent);
        m_xvfb.start("Xvfb",
                     {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
        QByteArray number;
        while (!number.contains('\n') && m_xvfb.waitForReadyRead(20000))
            number += m_xvfb.readAllStandardOutput();
        qputenv("DISPLAY", ":" + number.trimmed());
        m_windowManager.setChildProcessModifier(dieWithParent);
        m_windowManager.start("openbox", {});
        QThread::msleep(500);
    }
    ~VirtualDisplay() {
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace

void dieWithParent() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

int run(int argc, char** argv, Display display) {
    switch (display) {
    case Display::none: {
        QCoreApplication app(argc, argv);
        return runBenchmarks(argc, argv);
    }
    case Display::offscreen: {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return runBenchmarks(argc, argv);
    }
    case Display::virtualX11: {
        VirtualDisplay virtualDisplay;
        virtualDisplay.start();
        qputenv("QT_QPA_PLATFORM", "xcb");
        QApplication app(argc, argv);
        return runBenchmarks(argc, argv);
    }
    }
    return 1;
}

} // namespace varnet::bench
