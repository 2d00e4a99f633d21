#include "support/headless_sway.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QThread>
#include <unistd.h>

namespace varnet::test {

namespace {
constexpr uid_t kNobody = 65534;
}

HeadlessSway::HeadlessSway() : m_runtime(QDir::tempPath() + "/varnet-sway-XXXXXX") {}

bool HeadlessSway::start(QString* error) {
    const QString dir = m_runtime.path();
    const QString config = dir + "/config";
    QFile file(config);
    // No XWayland: a test that wants X11 starts its own Xvfb.
    if (!file.open(QIODevice::WriteOnly) || file.write("xwayland disable\n" + extraConfig) < 0) {
        *error = QStringLiteral("cannot write %1").arg(config);
        return false;
    }
    file.close();
    if (chown(qPrintable(dir), kNobody, kNobody) != 0 ||
        chown(qPrintable(config), kNobody, kNobody) != 0) {
        *error = QStringLiteral("cannot hand %1 to nobody").arg(dir);
        return false;
    }
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH", "/usr/bin:/bin"));
    env.insert("HOME", dir);
    env.insert("XDG_RUNTIME_DIR", dir);
    env.insert("WLR_BACKENDS", "headless");
    env.insert("WLR_RENDERER", "pixman");
    env.insert("WLR_LIBINPUT_NO_DEVICES", "1");
    for (const QString& key : m_extra.keys())
        env.insert(key, m_extra.value(key));
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(env);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "--pdeathsig",
                                 "SIGKILL", "--", "sway", "-c", config});
    if (!m_process->waitForStarted(5000)) {
        *error = QStringLiteral("setpriv or sway is missing");
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        if (m_process->state() == QProcess::NotRunning) {
            *error = QStringLiteral("sway ended: ") + QString::fromUtf8(m_process->readAll());
            return false;
        }
        for (const QString& name : QDir(dir).entryList({"wayland-*"}, QDir::System)) {
            if (name.endsWith(".lock"))
                continue;
            QLocalSocket probe;
            probe.connectToServer(dir + "/" + name);
            if (probe.waitForConnected(1000)) {
                m_socket = dir + "/" + name;
                return true;
            }
        }
        QThread::msleep(50);
    }
    *error =
        QStringLiteral("sway did not open its socket: ") + QString::fromUtf8(m_process->readAll());
    return false;
}

} // namespace varnet::test
