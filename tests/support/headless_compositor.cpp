#include "support/headless_compositor.h"

#include "support/headless_kwin.h"
#include "support/headless_mutter.h"
#include "support/headless_sway.h"
#include "support/virtual_display.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <wayland-client.h>

namespace varnet::test {

std::unique_ptr<HeadlessCompositor> HeadlessCompositor::make(Compositor kind) {
    switch (kind) {
    case Compositor::kwin:
        return std::make_unique<HeadlessKwin>();
    case Compositor::mutter:
        return std::make_unique<HeadlessMutter>();
    case Compositor::sway:
        break;
    }
    return std::make_unique<HeadlessSway>();
}

QString compositorName(Compositor kind) {
    switch (kind) {
    case Compositor::kwin:
        return QStringLiteral("KWin");
    case Compositor::mutter:
        return QStringLiteral("mutter");
    case Compositor::sway:
        break;
    }
    return QStringLiteral("sway");
}

HeadlessCompositor::~HeadlessCompositor() {
    kill();
    if (m_bus && m_bus->state() != QProcess::NotRunning) {
        m_bus->kill();
        m_bus->waitForFinished(3000);
    }
}

void HeadlessCompositor::kill() {
    if (!running())
        return;
    m_process->kill();
    m_process->waitForFinished(5000);
}

QByteArray HeadlessCompositor::output() {
    if (m_process)
        m_output += m_process->readAll();
    return m_output;
}

bool HeadlessCompositor::startBus(QString* address, QString* error) {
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

QProcessEnvironment HeadlessCompositor::sessionEnvironment(const QString& runtime,
                                                           const QString& bus) const {
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH", "/usr/bin:/bin"));
    env.insert("HOME", runtime);
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("XDG_CONFIG_HOME", runtime + "/config");
    env.insert("XDG_CACHE_HOME", runtime + "/cache");
    env.insert("XDG_DATA_DIRS",
               qEnvironmentVariable("XDG_DATA_DIRS", "/usr/local/share:/usr/share"));
    if (!bus.isEmpty())
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus);
    for (const QString& key : m_extra.keys())
        env.insert(key, m_extra.value(key));
    return env;
}

bool HeadlessCompositor::launch(const QString& program, const QStringList& arguments,
                                const QProcessEnvironment& environment, const QString& socket,
                                const QStringList& globals, QString* error) {
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(environment);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setChildProcessModifier(dieWithParent);
    m_process->start(program, arguments);
    if (!m_process->waitForStarted(5000)) {
        *error = QStringLiteral("%1 does not run: %2").arg(program, m_process->errorString());
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        if (!running()) {
            *error = program + QStringLiteral(" ended: ") + QString::fromUtf8(output());
            return false;
        }
        if (QFile::exists(socket)) {
            const QStringList offered = waylandGlobals(socket);
            bool ready = true;
            for (const QString& global : globals)
                ready = ready && offered.contains(global);
            if (ready) {
                m_socket = socket;
                return true;
            }
        }
        QThread::msleep(100);
    }
    *error = QStringLiteral("%1 did not serve on %2: %3")
                 .arg(program, socket, QString::fromUtf8(output()));
    return false;
}

namespace {
void addGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    static_cast<QStringList*>(data)->append(QString::fromLatin1(interface));
}
void removeGlobal(void*, wl_registry*, uint32_t) {}
} // namespace

QStringList waylandGlobals(const QString& socket) {
    wl_display* display = wl_display_connect(qPrintable(socket));
    if (!display)
        return {};
    QStringList globals;
    static const wl_registry_listener listener = {addGlobal, removeGlobal};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &globals);
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return globals;
}

} // namespace varnet::test
