#pragma once

#include "http_responder.h"
#include "reports/config.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFuture>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace varnet::test {

// A temporary home with bundle information of its own (VARNET_INFO) and a loopback endpoint.
class ReportsFixture : public ::testing::Test {
protected:
    ReportsFixture();
    ~ReportsFixture() override;

    // The configuration pointing at the loopback endpoint.
    Config config() const;
    // The configuration pointing at a loopback port nobody listens on.
    Config unreachableConfig() const;
    // A loopback URL whose port nobody listens on: connections are refused.
    static QUrl closedPortUrl();
    // The package's data folder.
    QString folder() const { return Config::folder(); }
    // The names of the files in the outbox.
    QStringList outboxNames() const;

    // Runs the event loop until the condition holds (at most the time-out). Unlike
    // QTest::qWaitFor it never sleeps between events, so network exchanges run at full speed.
    static bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10'000);
    // Runs the event loop until the future is done (at most 10 s).
    template <typename T> static bool waitFor(const QFuture<T>& future) {
        return waitUntil([&] { return future.isFinished(); });
    }

    TempHome home;
    HttpResponder endpoint;

private:
    QByteArray m_savedInfo;
};

} // namespace varnet::test
