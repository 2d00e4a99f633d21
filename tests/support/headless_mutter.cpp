#include "support/headless_mutter.h"

#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace varnet::test {

HeadlessMutter::HeadlessMutter() : m_runtime(QDir::tempPath() + "/varnet-mutter-XXXXXX") {}

bool HeadlessMutter::start(QString* error) {
    const QString dir = m_runtime.path();
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QString bus;
    if (!startBus(&bus, error))
        return false;
    QProcessEnvironment env = sessionEnvironment(dir, bus);
    // Settings stay in memory rather than in a dconf database of the test's.
    env.insert("GSETTINGS_BACKEND", "memory");
    if (!launch("mutter",
                {"--headless", "--wayland", "--virtual-monitor", "1280x800", "--wayland-display",
                 "wayland-varnet"},
                env, dir + "/wayland-varnet", {"wl_seat", "xdg_wm_base"}, error))
        return false;
    // mutter names the X display it opened for XWayland on its output.
    const QRegularExpression announced(QStringLiteral("public X11 display (:[0-9]+)"));
    QRegularExpressionMatch match;
    waitUntil(
        [&] {
            match = announced.match(QString::fromUtf8(output()));
            return match.hasMatch();
        },
        10000);
    if (!match.hasMatch()) {
        *error = QStringLiteral("mutter opened no X display: ") + QString::fromUtf8(output());
        return false;
    }
    m_xDisplay = match.captured(1);
    return true;
}

QString HeadlessMutter::xAuthority() const {
    const QStringList files =
        QDir(m_runtime.path()).entryList({".mutter-Xwaylandauth.*"}, QDir::Files | QDir::Hidden);
    return files.isEmpty() ? QString() : m_runtime.filePath(files.first());
}

} // namespace varnet::test
