/*
 * Gives each reports test a bundle info file of its own in the temporary home, named by
 * VARNET_INFO, and restores the variable afterwards. It also builds configurations aimed at the
 * loopback endpoint or at a closed port, and provides an event-loop wait that the asynchronous
 * tests rely on.
 */
#include "reports_fixture.h"

#include "reports/sender.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTimer>

namespace varnet::test {

// The earlier value is kept; a null value means the variable was unset, and the destructor
// restores that.
ReportsFixture::ReportsFixture() : m_savedInfo(qgetenv("VARNET_INFO")) {
    const QString info = QDir(home.path()).filePath(QStringLiteral("info.ini"));
    TempHome::writeFile(info, "[bundle]\nidentifier=org.varnet.Test\nname=Varnet\nversion=2.3.4\n"
                              "build=77\nreportApp=varnet-test\nreportKey=test-signing-key\n");
    qputenv("VARNET_INFO", info.toLocal8Bit());
}

ReportsFixture::~ReportsFixture() {
    if (m_savedInfo.isNull())
        qunsetenv("VARNET_INFO");
    else
        qputenv("VARNET_INFO", m_savedInfo);
}

Config ReportsFixture::config() const {
    Config config = Config::load();
    config.url = endpoint.url();
    return config;
}

// A 1 ms timer polls the condition. Checking before exec returns at once when it already holds,
// and the final check makes a time-out return false.
bool ReportsFixture::waitUntil(const std::function<bool()>& done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    check.start(1);
    if (!done())
        loop.exec();
    return done();
}

Config ReportsFixture::unreachableConfig() const {
    Config offline = config();
    offline.url = closedPortUrl();
    return offline;
}

// Listening on port 0 takes a free port, and closing leaves nothing on it, so connections there
// are refused.
QUrl ReportsFixture::closedPortUrl() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/reports").arg(port));
}

QStringList ReportsFixture::outboxNames() const {
    return QDir(Sender::outbox()).entryList(QDir::Files, QDir::Name);
}

} // namespace varnet::test
