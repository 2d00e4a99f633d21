#include "support/virtual_display.h"

#include <csignal>
#include <sys/prctl.h>

namespace varnet::test {

void dieWithParent() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

QString startXvfb(QProcess& xvfb, const QStringList& extraArguments, const QString& screen) {
    xvfb.setChildProcessModifier(dieWithParent);
    xvfb.start(QStringLiteral("Xvfb"),
               QStringList{"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"} +
                   extraArguments);
    QByteArray number;
    while (!number.contains('\n') && xvfb.waitForReadyRead(20000))
        number += xvfb.readAllStandardOutput();
    if (!number.contains('\n'))
        return {};
    return QStringLiteral(":") + QString::fromLatin1(number.trimmed());
}

} // namespace varnet::test
