// The application shell as the varnet binary runs it, plus a command channel on standard input
// for what has no other trigger yet: "apply <key code> <modifiers>" puts a new global shortcut
// in force as the shortcut recorder does and prints "apply true" or "apply false".
#include "app/app_delegate.h"
#include "core/app_identity.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    qputenv("QT_FORCE_STDERR_LOGGING", "1");
    QApplication application(argc, argv);
    QApplication::setApplicationName(varnet::kApplicationName);
    QApplication::setDesktopFileName(varnet::kBundleIdentifier);
    QApplication::setQuitOnLastWindowClosed(false);

    varnet::AppDelegate delegate;
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &delegate,
                     &varnet::AppDelegate::applicationWillTerminate);
    QTimer::singleShot(0, &delegate, &varnet::AppDelegate::applicationDidFinishLaunching);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, count);
        qsizetype newline;
        while ((newline = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> words = pending.left(newline).split(' ');
            pending.remove(0, newline + 1);
            if (words.size() == 3 && words[0] == "apply") {
                const bool applied = delegate.apply({words[1].toUInt(), words[2].toUInt()});
                std::printf("apply %s\n", applied ? "true" : "false");
                std::fflush(stdout);
            }
        }
    });
    return QApplication::exec();
}
