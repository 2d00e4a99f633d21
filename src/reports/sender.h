#pragma once

#include "reports/config.h"
#include "reports/outgoing_report.h"

#include <QDateTime>
#include <QFuture>
#include <QNetworkReply>
#include <QPromise>
#include <chrono>

namespace varnet {

class BoundedReply;

// Uploads a report as one signed multipart POST to the configured endpoint and keeps reports
// that meet an unavailable network in the outbox, to be sent again at the next start.
class Sender {
public:
    explicit Sender(Config config) : config(std::move(config)) {}

    // The largest answer read from the endpoint: a reference or a short refusal. A longer one
    // ends the exchange and is taken as an answer that cannot be read.
    static constexpr qint64 kMaxAnswerBytes = 64 * 1024;

    Config config;
    // How long the exchange may go without any bytes moving before it counts as timed out;
    // a slow upload that keeps moving is not cut off by it.
    std::chrono::milliseconds timeout{std::chrono::seconds(60)};
    // How long the whole exchange may take, however steadily it moves: past it the exchange
    // counts as timed out too.
    std::chrono::milliseconds deadline{std::chrono::minutes(10)};

    // The reference the endpoint gave (possibly empty). Fails with ReportFailure (refused,
    // notConfigured, offline: the report is then in the outbox) or with TransportError (also
    // when the network is unavailable but the outbox could not take the report).
    // Runs on the calling thread's event loop.
    QFuture<QString> send(const OutgoingReport& report) const;
    // Sends every report in the outbox; stops at the first that finds the network unavailable.
    // Never fails.
    QFuture<void> sendWaiting() const;

    static QByteArray multipart(const OutgoingReport& report, const QString& boundary);
    // "t=<unix seconds>,v1=<hex HMAC-SHA-256 of "<t>.<hex SHA-256 of body>">".
    static QByteArray signature(const QByteArray& body, const QString& key, const QDateTime& now);
    // The outbox folder inside Config::folder(), created on every read.
    static QString outbox();
    // The transport failures that mean the machine cannot reach the endpoint right now.
    static bool isOffline(QNetworkReply::NetworkError error);

private:
    // Writes the report into the outbox under a new name; false when it could not be kept.
    bool keepForLater(const OutgoingReport& report) const;
    // Turns the finished reply into the send's result.
    void settle(QNetworkReply& reply, BoundedReply& answer, const OutgoingReport& report,
                QPromise<QString>& promise) const;
};

} // namespace varnet
