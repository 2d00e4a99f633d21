#include "support/headless_mutter.h"

#include "support/wait_until.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace varnet::test {

namespace {
constexpr auto kRemoteDesktop = "org.gnome.Mutter.RemoteDesktop";
} // namespace

HeadlessMutter::HeadlessMutter() : m_runtime(QDir::tempPath() + "/varnet-mutter-XXXXXX") {}

HeadlessMutter::~HeadlessMutter() {
    if (!m_busName.isEmpty())
        QDBusConnection::disconnectFromBus(m_busName);
}

bool HeadlessMutter::addKeyboard(const QString& bus, QString* error) {
    m_busName = QStringLiteral("varnet-mutter-") + m_runtime.path().section('-', -1);
    QDBusConnection connection = QDBusConnection::connectToBus(bus, m_busName);
    const QDBusReply<QDBusObjectPath> session = connection.call(QDBusMessage::createMethodCall(
        kRemoteDesktop, "/org/gnome/Mutter/RemoteDesktop", kRemoteDesktop, "CreateSession"));
    if (!session.isValid()) {
        *error = QStringLiteral("no remote-desktop session: ") + session.error().message();
        return false;
    }
    const QString path = session.value().path();
    const QString interface = QString::fromLatin1(kRemoteDesktop) + ".Session";
    const auto call = [&](const QString& method, const QVariantList& arguments = {}) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(kRemoteDesktop, path, interface, method);
        message.setArguments(arguments);
        return connection.call(message);
    };
    QDBusMessage reply = call("Start");
    // The keyboard shows on the seat with its first key: a Shift press and release.
    for (const bool pressed : {true, false}) {
        if (reply.type() != QDBusMessage::ErrorMessage)
            reply = call("NotifyKeyboardKeysym", {uint(0xffe1), pressed});
    }
    if (reply.type() == QDBusMessage::ErrorMessage) {
        *error = QStringLiteral("no virtual keyboard: ") + reply.errorMessage();
        return false;
    }
    return true;
}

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
    return addKeyboard(bus, error);
}

QString HeadlessMutter::xAuthority() const {
    const QStringList files =
        QDir(m_runtime.path()).entryList({".mutter-Xwaylandauth.*"}, QDir::Files | QDir::Hidden);
    return files.isEmpty() ? QString() : m_runtime.filePath(files.first());
}

} // namespace varnet::test
