#include "portal_backend.h"

#include <QCoreApplication>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

namespace portalBackend {

void say(const QString& line) {
    std::printf("%s\n", qUtf8Printable(line));
    std::fflush(stdout);
}

int run(const char* program, QDBusVirtualObject& backend, QString& answer, int& delayMs,
        const std::function<void(const QDBusConnection&, const QString&)>& onLine) {
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: %s <bus name> [--answer ...] [--delay-ms N]\n", program);
        return 2;
    }
    for (int i = 2; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QStringLiteral("--answer"))
            answer = arguments[i + 1];
        else if (arguments[i] == QStringLiteral("--delay-ms"))
            delayMs = arguments[i + 1].toInt();
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &backend,
                                   QDBusConnection::SubPath) ||
        !bus.registerService(arguments[1])) {
        std::fprintf(stderr, "could not register %s\n", qPrintable(arguments[1]));
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, int(n));
        for (int end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            onLine(bus, line);
        }
    });
    say(QStringLiteral("ready"));
    return QCoreApplication::exec();
}

} // namespace portalBackend
