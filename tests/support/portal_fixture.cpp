#include "support/portal_fixture.h"

#include "support/virtual_display.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>

namespace varnet::test {

namespace {

bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

PortalFixture::PortalFixture() : m_dir(QDir::tempPath() + "/varnet-portal-XXXXXX") {}

PortalFixture::~PortalFixture() {
    stopPortal();
    if (m_bus) {
        m_bus->kill();
        m_bus->waitForFinished(3000);
    }
}

std::unique_ptr<QProcess> PortalFixture::start(const QString& program, const QStringList& arguments,
                                               QProcess::ProcessChannelMode mode) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment());
    process->setProcessChannelMode(mode);
    process->setChildProcessModifier(dieWithParent);
    process->start(program, arguments);
    return process;
}

QProcessEnvironment PortalFixture::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", m_dir.path());
    env.insert("XDG_DATA_HOME", m_dir.filePath("data"));
    env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
    env.insert("XDG_CURRENT_DESKTOP", "varnettest");
    env.insert("XDG_DESKTOP_PORTAL_DIR", m_dir.filePath("portals"));
    // The front end would otherwise try the desktop's own services (GTK settings, a11y).
    env.insert("GIO_USE_VFS", "local");
    env.insert("GSETTINGS_BACKEND", "memory");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    if (!m_address.isEmpty())
        env.insert("DBUS_SESSION_BUS_ADDRESS", m_address);
    return env;
}

bool PortalFixture::startBus(QString* error) {
    const QDir dir(m_dir.path());
    dir.mkpath("services");
    dir.mkpath("portals");
    dir.mkpath("data");
    const QString socket = dir.filePath("bus");
    // Only the permission store can be started by the bus: the front end runs when the test
    // starts it, and not otherwise.
    const QByteArray config =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:path=" +
        socket.toUtf8() + "</listen><servicedir>" + dir.filePath("services").toUtf8() +
        "</servicedir><policy context=\"default\"><allow send_destination=\"*\"/>"
        "<allow receive_sender=\"*\"/>"
        "<allow own=\"*\"/></policy></busconfig>\n";
    const QByteArray store = "[D-BUS Service]\nName=org.freedesktop.impl.portal.PermissionStore\n"
                             "Exec=/usr/libexec/xdg-permission-store\n";
    if (!writeFile(dir.filePath("bus.conf"), config) ||
        !writeFile(dir.filePath("services/permission-store.service"), store)) {
        *error = QStringLiteral("cannot write the bus configuration in ") + dir.path();
        return false;
    }
    m_bus = start("dbus-daemon", {"--config-file=" + dir.filePath("bus.conf"), "--nofork"},
                  QProcess::MergedChannels);
    if (!m_bus->waitForStarted(5000) || !waitUntil([&] { return QFile::exists(socket); }, 10000)) {
        *error = QStringLiteral("dbus-daemon did not start: ") + m_bus->readAll();
        return false;
    }
    m_address = "unix:path=" + socket;
    return true;
}

bool PortalFixture::startPortal(const QString& backendProgram, const QStringList& backendArguments,
                                const QStringList& interfaces, QString* error) {
    const QByteArray portal = "[portal]\nDBusName=" + kBackendName.toUtf8() +
                              "\nInterfaces=" + interfaces.join(';').toUtf8() +
                              ";\nUseIn=varnettest\n";
    if (!writeFile(QDir(m_dir.filePath("portals")).filePath("varnettest.portal"), portal)) {
        *error = QStringLiteral("cannot write the portal file");
        return false;
    }
    m_backendOutput.clear();
    m_backend = start(backendProgram, QStringList{kBackendName} + backendArguments,
                      QProcess::SeparateChannels);
    if (!waitForBackend("ready")) {
        *error = QStringLiteral("the portal back end did not start: ") + backendOutput() +
                 m_backend->readAllStandardError();
        return false;
    }
    m_frontend = start("/usr/libexec/xdg-desktop-portal", {"--replace"}, QProcess::MergedChannels);
    if (!waitForName(QStringLiteral("org.freedesktop.portal.Desktop"), 20000)) {
        *error = QStringLiteral("xdg-desktop-portal did not start: ") + m_frontend->readAll();
        return false;
    }
    return true;
}

void PortalFixture::stopPortal() {
    for (auto* process : {&m_frontend, &m_backend}) {
        if (!*process)
            continue;
        (*process)->kill();
        (*process)->waitForFinished(3000);
        process->reset();
    }
}

QString PortalFixture::backendOutput() {
    if (m_backend)
        m_backendOutput += m_backend->readAllStandardOutput();
    return QString::fromUtf8(m_backendOutput);
}

bool PortalFixture::waitForBackend(const QString& text, int timeoutMs) {
    return waitUntil(
        [&] {
            if (m_backend)
                m_backend->waitForReadyRead(1);
            return backendOutput().contains(text);
        },
        timeoutMs);
}

void PortalFixture::tellBackend(const QString& line) {
    if (m_backend)
        m_backend->write(line.toUtf8() + '\n');
}

bool PortalFixture::waitForName(const QString& name, int timeoutMs) {
    // dbus-send is enough to ask the bus, and keeps this fixture free of a bus connection of
    // its own in the test process.
    return waitUntil(
        [&] {
            QProcess ask;
            ask.setProcessEnvironment(environment());
            ask.start("dbus-send", {"--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                    "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                    "string:" + name});
            ask.waitForFinished(5000);
            return ask.readAllStandardOutput().contains("boolean true");
        },
        timeoutMs);
}

} // namespace varnet::test
