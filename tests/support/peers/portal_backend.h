#pragma once

// What the tests' portal back ends share: the command line, the bus registration, lines of
// commands on stdin and lines of news on stdout.
#include <QDBusConnection>
#include <QString>
#include <functional>

class QDBusVirtualObject;

namespace portalBackend {

// Writes one line to stdout at once, where the test reads it.
void say(const QString& line);

// Takes "<bus name> [--answer <answer>] [--delay-ms N]" from the command line, serves the
// back end at the portal's object path under the bus name, hands every line that arrives on
// stdin to onLine, says "ready" and runs the event loop; the exit code. Needs a
// QCoreApplication.
int run(const char* program, QDBusVirtualObject& backend, QString& answer, int& delayMs,
        const std::function<void(const QDBusConnection&, const QString&)>& onLine);

} // namespace portalBackend
