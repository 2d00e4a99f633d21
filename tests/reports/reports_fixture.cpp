#include "reports_fixture.h"

#include "reports/sender.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace varnet::test {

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

QStringList ReportsFixture::outboxNames() const {
    return QDir(Sender::outbox()).entryList(QDir::Files, QDir::Name);
}

} // namespace varnet::test
