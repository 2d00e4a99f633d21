#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace varnet::test {

// For QProcess::setChildProcessModifier: the child is killed when the test process dies.
void dieWithParent();

// Starts Xvfb on a display it picks itself (-displayfd) and waits until it serves; the server
// dies with this process. Returns ":N", or an empty text when it did not start.
QString startXvfb(QProcess& xvfb, const QStringList& extraArguments = {},
                  const QString& screen = QStringLiteral("1280x1024x24"));

} // namespace varnet::test
