#include "support/headless_kwin.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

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
    QProcessEnvironment env = sessionEnvironment(dir, bus);
    // Software compositing without OpenGL keeps a loaded machine's cores free.
    if (!m_extra.contains("KWIN_COMPOSE"))
        env.insert("KWIN_COMPOSE", "Q");
    // Ready for the capture tests: a seat and clipboard access.
    return launch(binary,
                  {"--virtual", "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities",
                   "--socket", "wayland-varnet", "--width", "1280", "--height", "800"},
                  env, dir + "/wayland-varnet",
                  {"wl_seat", "zwlr_data_control_manager_v1", "xdg_wm_base"}, error);
}

} // namespace varnet::test
