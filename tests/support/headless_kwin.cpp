#include "support/headless_kwin.h"

#include "support/virtual_display.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

namespace varnet::test {

namespace {
constexpr auto kSocketName = "wayland-varnet";
// What the capture tests need before a client may copy: a seat and clipboard access.
const QStringList kReadyGlobals = {QStringLiteral("wl_seat"),
                                   QStringLiteral("zwlr_data_control_manager_v1"),
                                   QStringLiteral("xdg_wm_base")};
} // namespace

HeadlessKwin::HeadlessKwin() : m_runtime(QDir::tempPath() + "/varnet-kwin-XXXXXX") {}

HeadlessKwin::~HeadlessKwin() {
    kill();
    if (m_bus && m_bus->state() != QProcess::NotRunning) {
        m_bus->kill();
        m_bus->waitForFinished(3000);
    }
}

bool HeadlessKwin::startBus(QString* address, QString* error) {
    m_bus = std::make_unique<QProcess>();
    m_bus->setChildProcessModifier(dieWithParent);
    m_bus->start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    QByteArray line;
    while (!line.contains('\n') && m_bus->waitForReadyRead(10000))
        line += m_bus->readAllStandardOutput();
    if (!line.contains('\n')) {
        *error = QStringLiteral("dbus-daemon did not start: ") +
                 QString::fromUtf8(m_bus->readAllStandardError());
        return false;
    }
    *address = QString::fromUtf8(line.trimmed());
    return true;
}

bool HeadlessKwin::start(QString* error) {
    const QString dir = m_runtime.path();
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString installed = QStandardPaths::findExecutable("kwin_wayland");
    if (installed.isEmpty()) {
        *error = QStringLiteral("kwin_wayland is not installed");
        return false;
    }
    // A fresh file has no extended attributes, so no capability to refuse.
    QDir(dir).mkpath("bin");
    const QString binary = dir + "/bin/kwin_wayland";
    if (!QFile::copy(installed, binary) ||
        !QFile::setPermissions(binary, QFileDevice::ReadOwner | QFileDevice::ExeOwner)) {
        *error = QStringLiteral("cannot copy %1 to %2").arg(installed, binary);
        return false;
    }
    QString bus;
    if (!startBus(&bus, error))
        return false;

    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH", "/usr/bin:/bin"));
    env.insert("HOME", dir);
    env.insert("XDG_RUNTIME_DIR", dir);
    env.insert("XDG_CONFIG_HOME", dir + "/config");
    env.insert("XDG_CACHE_HOME", dir + "/cache");
    env.insert("XDG_DATA_DIRS",
               qEnvironmentVariable("XDG_DATA_DIRS", "/usr/local/share:/usr/share"));
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus);
    // Software compositing without OpenGL keeps a loaded machine's cores free.
    env.insert("KWIN_COMPOSE", "Q");
    for (const QString& key : m_extra.keys())
        env.insert(key, m_extra.value(key));
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(env);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setChildProcessModifier(dieWithParent);
    m_process->start(binary,
                     {"--virtual", "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities",
                      "--socket", kSocketName, "--width", "1280", "--height", "800"});
    if (!m_process->waitForStarted(5000)) {
        *error = QStringLiteral("%1 does not run: %2").arg(binary, m_process->errorString());
        return false;
    }
    const QString socket = dir + "/" + kSocketName;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        if (m_process->state() == QProcess::NotRunning) {
            *error = QStringLiteral("kwin_wayland ended: ") + QString::fromUtf8(output());
            return false;
        }
        if (QFile::exists(socket)) {
            const QStringList globals = waylandGlobals(socket);
            bool ready = true;
            for (const QString& global : kReadyGlobals)
                ready = ready && globals.contains(global);
            if (ready) {
                m_socket = socket;
                return true;
            }
        }
        QThread::msleep(100);
    }
    *error = QStringLiteral("kwin_wayland did not serve on %1: %2")
                 .arg(socket, QString::fromUtf8(output()));
    return false;
}

QByteArray HeadlessKwin::output() {
    if (m_process)
        m_output += m_process->readAll();
    return m_output;
}

void HeadlessKwin::kill() {
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    m_process->kill();
    m_process->waitForFinished(5000);
}

} // namespace varnet::test
