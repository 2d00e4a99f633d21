#include "support/headless_kwin.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

namespace varnet::test {

HeadlessKwin::HeadlessKwin() : m_runtime(QDir::tempPath() + "/varnet-kwin-XXXXXX") {}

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
    m_busAddress = bus;
    QProcessEnvironment env = sessionEnvironment(dir, bus);
    // Software compositing without OpenGL keeps a loaded machine's cores free.
    if (!m_extra.contains("KWIN_COMPOSE"))
        env.insert("KWIN_COMPOSE", "Q");
    QStringList arguments{"--virtual",
                          "--no-lockscreen",
                          "--no-global-shortcuts",
                          "--no-kactivities",
                          "--socket",
                          "wayland-varnet",
                          "--width",
                          "1280",
                          "--height",
                          "800"};
    // KWin starts its applications once XWayland runs, with DISPLAY naming it.
    const QString displayFile = dir + "/x-display";
    if (xwayland)
        arguments << "--xwayland"
                  << "sh -c 'echo \"$DISPLAY $XAUTHORITY\" > " + displayFile + "'";
    // Ready for the capture tests: a seat and clipboard access.
    if (!launch(binary, arguments, env, dir + "/wayland-varnet",
                {"wl_seat", "zwlr_data_control_manager_v1", "xdg_wm_base"}, error))
        return false;
    if (!xwayland)
        return true;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        QFile file(displayFile);
        if (file.open(QIODevice::ReadOnly)) {
            const QStringList line = QString::fromUtf8(file.readAll()).split(' ');
            if (!line.value(0).trimmed().isEmpty()) {
                m_xDisplay = line.value(0).trimmed();
                m_xAuthority = line.value(1).trimmed();
                return true;
            }
        }
        QThread::msleep(100);
    }
    *error = QStringLiteral("KWin started no XWayland: ") + QString::fromUtf8(output());
    return false;
}

} // namespace varnet::test
