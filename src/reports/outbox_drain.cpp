/*
 * Drains the outbox one report at a time. run snapshots the file names, and a shared Drain object
 * walks them, starting one send and advancing from that send's continuation. Each continuation
 * captures the shared pointer, which keeps the Drain alive. Its promise finishes when the list
 * runs out or the network is found offline.
 */
#include "reports/outbox_drain.h"

#include "reports/outgoing_report.h"
#include "reports/private_file.h"
#include "reports/report_failure.h"
#include "reports/reports_log.h"
#include "reports/sender.h"
#include "reports/transport_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <memory>

namespace varnet::outboxDrain {

namespace {

struct Drain : std::enable_shared_from_this<Drain> {
    Drain(const Sender& sender, QStringList paths) : sender(sender), paths(std::move(paths)) {}

    Sender sender;
    QStringList paths;
    qsizetype next = 0;
    QPromise<void> promise;

    void finish() { promise.finish(); }

    void advance() {
        while (next < paths.size()) {
            // next advances before any early exit, so a skipped or dropped file is never visited
            // again.
            const QString path = paths[next++];
            if (QFileInfo(path).suffix() != QLatin1String("json"))
                continue;
            const std::optional<QByteArray> bytes = privateFile::read(path);
            const std::optional<OutgoingReport> report =
                bytes ? OutgoingReport::fromJson(*bytes) : std::nullopt;
            // The file is removed whether or not it decodes, so an undecodable file is dropped
            // rather than retried.
            QFile::remove(path);
            if (!report) {
                qCWarning(reportsLog, "dropped an unreadable outbox file");
                continue;
            }
            sendOne(*report);
            // Returns after starting one send. The continuation calls advance again, which keeps
            // the sends strictly one after another.
            return;
        }
        finish();
    }

    void sendOne(const OutgoingReport& report) {
        auto self = shared_from_this();
        sender.send(report).then([self](QFuture<QString> sent) {
            try {
                sent.waitForFinished();
            } catch (const ReportFailure& failure) {
                if (failure.kind() == ReportFailure::Kind::offline)
                    return self->finish();
                qCWarning(reportsLog, "waiting report dropped: %s", failure.what());
            } catch (const TransportError& error) {
                // Unreachable and not kept again: the rest stay for a later start.
                if (Sender::isOffline(error.code()))
                    return self->finish();
                qCWarning(reportsLog, "waiting report dropped: %s", error.what());
            } catch (const std::exception& error) {
                qCWarning(reportsLog, "waiting report dropped: %s", error.what());
            }
            // A failure other than offline is logged and that report is lost, since its file is
            // already gone; the run moves on to the next.
            self->advance();
        });
    }
};

} // namespace

QFuture<void> run(const Sender& sender) {
    const QDir outbox(Sender::outbox());
    QStringList paths;
    for (const QString& name : outbox.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        paths << outbox.filePath(name);
    auto drain = std::make_shared<Drain>(sender, paths);
    QFuture<void> future = drain->promise.future();
    // Started before advance, which may finish the promise at once when no report is waiting.
    drain->promise.start();
    drain->advance();
    return future;
}

} // namespace varnet::outboxDrain
