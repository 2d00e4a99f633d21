// Usage: reports_crasher <pending folder> <segv|bus|ill|fpe|abrt>
// Installs the crash handler with version "9.8.7" and build "65", then dies of the named fault.
#include "reports/crash_capture.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

namespace {

[[gnu::noinline]] void writeThroughNull() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

[[gnu::noinline]] int divide(int numerator, int denominator) {
    // Read through volatile so the compiler cannot fold the division away.
    volatile int n = numerator;
    volatile int d = denominator;
    return n / d;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 3)
        return 2;
    // Dying on purpose leaves no core file behind.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (!varnet::crashCapture::install(QString::fromLocal8Bit(argv[1]), QStringLiteral("9.8.7"),
                                       QStringLiteral("65")))
        return 3;
    const char* how = argv[2];
    if (std::strcmp(how, "segv") == 0)
        writeThroughNull();
    else if (std::strcmp(how, "fpe") == 0)
        return divide(1, 0);
    else if (std::strcmp(how, "abrt") == 0)
        std::abort();
    else if (std::strcmp(how, "ill") == 0)
        __builtin_trap();
    else if (std::strcmp(how, "bus") == 0)
        std::raise(SIGBUS);
    return 4;
}
