#include "reports/sender.h"

#include "reports/bounded_reply.h"
#include "reports/crypto_digest.h"
#include "reports/outbox_drain.h"
#include "reports/private_file.h"
#include "reports/report_answer.h"
#include "reports/report_failure.h"
#include "reports/reports_log.h"
#include "reports/transport_error.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QPromise>
#include <QUuid>
#include <memory>

namespace varnet {

namespace {

constexpr const char* kCrLf = "\r\n";

QString newUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

QByteArray Sender::multipart(const OutgoingReport& report, const QString& boundary) {
    const QByteArray dashBoundary = "--" + boundary.toUtf8();
    QByteArray body;
    // std::map keeps the fields in ascending order of name.
    for (const auto& [name, value] : report.fields) {
        body += dashBoundary + kCrLf;
        body += "Content-Disposition: form-data; name=\"" + name.toUtf8() + "\"" + kCrLf;
        body += kCrLf;
        body += value.toUtf8() + kCrLf;
    }
    for (const OutgoingReport::File& file : report.files) {
        body += dashBoundary + kCrLf;
        body += "Content-Disposition: form-data; name=\"" + file.part.toUtf8() + "\"; filename=\"" +
                file.filename.toUtf8() + "\"" + kCrLf;
        body += QByteArray("Content-Type: application/octet-stream") + kCrLf;
        body += kCrLf;
        body += file.data + kCrLf;
    }
    body += dashBoundary + "--" + kCrLf;
    return body;
}

QByteArray Sender::signature(const QByteArray& body, const QString& key, const QDateTime& now) {
    const QByteArray t = QByteArray::number(now.toSecsSinceEpoch());
    const QByteArray message = t + "." + cryptoDigest::sha256Hex(body);
    return "t=" + t + ",v1=" + cryptoDigest::hmacSha256Hex(key.toUtf8(), message);
}

QString Sender::outbox() {
    const QString folder = QDir(Config::folder()).filePath(QStringLiteral("outbox"));
    privateFile::ensureFolder(folder);
    return folder;
}

bool Sender::isOffline(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::NetworkSessionFailedError:    // no network
    case QNetworkReply::TemporaryNetworkFailureError: // no network
    case QNetworkReply::UnknownNetworkError:          // no route: unreachable network or host
    case QNetworkReply::RemoteHostClosedError:        // connection lost
    case QNetworkReply::TimeoutError:                 // timed out
    case QNetworkReply::HostNotFoundError:            // cannot find host, DNS failure
    case QNetworkReply::ConnectionRefusedError:       // cannot connect to host
        return true;
    default:
        return false;
    }
}

bool Sender::keepForLater(const OutgoingReport& report) const {
    const QString path = QDir(outbox()).filePath(newUuid() + QStringLiteral(".json"));
    if (privateFile::write(path, report.toJson()))
        return true;
    qCWarning(reportsLog, "could not keep the report in the outbox");
    return false;
}

void Sender::settle(QNetworkReply& reply, BoundedReply& guard, const OutgoingReport& report,
                    QPromise<QString>& promise) const {
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An answer cut off, past its limit or its time, is read as no answer at all rather than
    // as its first part; its status still counts.
    const QByteArray answer = guard.tooLarge() || guard.timedOut() ? QByteArray() : guard.body();
    const QNetworkReply::NetworkError error =
        guard.timedOut() ? QNetworkReply::TimeoutError : reply.error();
    if (status.isValid()) {
        const int code = status.toInt();
        if (code == 201)
            promise.addResult(reportAnswer::reference(answer));
        else if (code == 409)
            promise.addResult(QString());
        else
            promise.setException(
                std::make_exception_ptr(ReportFailure::refused(code, reportAnswer::text(answer))));
    } else if (error == QNetworkReply::NoError) {
        // An answer that is not HTTP at all.
        promise.setException(
            std::make_exception_ptr(ReportFailure::refused(0, reportAnswer::text(answer))));
    } else if (isOffline(error) && keepForLater(report)) {
        promise.setException(std::make_exception_ptr(ReportFailure::offline()));
    } else {
        // Also an offline report the outbox could not take: promising to send it later would
        // lose it silently, so the network's own failure is passed on instead.
        promise.setException(std::make_exception_ptr(TransportError(error, reply.errorString())));
    }
    promise.finish();
}

QFuture<QString> Sender::send(const OutgoingReport& report) const {
    auto promise = std::make_shared<QPromise<QString>>();
    QFuture<QString> future = promise->future();
    promise->start();
    if (!config.isComplete()) {
        promise->setException(std::make_exception_ptr(ReportFailure::notConfigured()));
        promise->finish();
        return future;
    }

    const QString boundary = QStringLiteral("vostel-") + newUuid();
    const QByteArray body = multipart(report, boundary);
    QNetworkRequest request(*config.url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArray("multipart/form-data; boundary=") + boundary.toUtf8());
    request.setRawHeader("X-Report-App", config.app.toUtf8());
    request.setRawHeader("X-Report-Signature",
                         signature(body, config.key, QDateTime::currentDateTimeUtc()));

    auto* network = new QNetworkAccessManager();
    QNetworkReply* reply = network->post(request, body);
    // Our own clocks rather than the request's transfer time-out, so that running out of time
    // is always told apart from other cancellations; and the answer is read only up to a size,
    // whatever the server sends.
    BoundedReply* guard = BoundedReply::watch(*reply, {kMaxAnswerBytes, timeout, deadline});

    const Sender self = *this;
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [self, report, reply, guard, network, promise] {
                         reply->deleteLater();
                         network->deleteLater();
                         self.settle(*reply, *guard, report, *promise);
                     });
    return future;
}

QFuture<void> Sender::sendWaiting() const {
    return outboxDrain::run(*this);
}

} // namespace varnet
