#include "wayland/wayland_fixture.h"

#include "support/virtual_display.h"
#include "support/wait_until.h"

#include <QCoreApplication>

namespace varnet::test {

void WaylandFixture::SetUp() {
    m_compositor = HeadlessCompositor::make(compositorKind());
    QString error;
    ASSERT_TRUE(m_compositor->start(&error))
        << compositorName(compositorKind()).toStdString() << ": " << error.toStdString();
}

void WaylandFixture::TearDown() {
    for (auto& client : m_clients) {
        if (client->state() == QProcess::NotRunning)
            continue;
        client->kill();
        client->waitForFinished(3000);
    }
    m_clients.clear();
    if (m_compositor)
        m_compositor->kill();
}

QProcessEnvironment WaylandFixture::clientEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("WAYLAND_DISPLAY", m_compositor->socket());
    env.remove("DISPLAY");
    return env;
}

QProcess* WaylandFixture::startClient(const QString& program, const QStringList& arguments,
                                      const QString& inputFile) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(clientEnvironment());
    process->setChildProcessModifier(dieWithParent);
    if (!inputFile.isEmpty())
        process->setStandardInputFile(inputFile);
    process->start(program, arguments);
    process->waitForStarted(5000);
    m_clients.push_back(std::move(process));
    return m_clients.back().get();
}

QProcess* WaylandFixture::wlCopy(const QStringList& arguments, const QString& inputFile) {
    return startClient("wl-copy", QStringList{"--foreground"} + arguments, inputFile);
}

QString WaylandFixture::peerPath() {
    return QCoreApplication::applicationDirPath() + "/data_control_peer";
}

QProcess* WaylandFixture::copyWithPeer(const QStringList& arguments) {
    QProcess* peer = startClient(peerPath(), arguments);
    EXPECT_TRUE(waitForOutput(peer, "owned"))
        << "peer did not take the clipboard: " << peer->readAllStandardError().toStdString();
    return peer;
}

bool WaylandFixture::waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    return test::waitUntil(condition, timeoutMs);
}

bool WaylandFixture::waitForOutput(QProcess* process, const QByteArray& text, int timeoutMs) {
    QByteArray seen;
    return waitUntil(
        [&] {
            // Output stays in the process's buffer for later readers: peek, not read.
            process->waitForReadyRead(1);
            seen = process->peek(1 << 20);
            return seen.contains(text);
        },
        timeoutMs);
}

} // namespace varnet::test
