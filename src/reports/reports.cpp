/*
 * Builds the shared instance on first use under the application object. start() runs the diary,
 * the crash store, the crash source and the outbox in that order, and present() keeps only the
 * newest model before handing it to onPresent. note(), error() and warning() queue their work onto
 * the application's thread against shared().
 */
#include "reports/reports.h"

#include "reports/crash_source.h"
#include "reports/pending_crash_source.h"
#include "reports/report_model.h"
#include "reports/reports_log.h"

#include <QCoreApplication>
#include <QDir>

namespace varnet {

namespace {

// QPointer becomes null once the application deletes the instance, and shared() would then build a
// new one.
QPointer<Reports> g_shared;

// Runs the action on the main thread against the shared instance.
void onMainThread(std::function<void(Reports&)> action) {
    QCoreApplication* application = QCoreApplication::instance();
    // Without an application object the diary entry is dropped; error() and warning() have already
    // logged.
    if (!application)
        return;
    // Queued on the application object, the action runs later on its thread, which is what lets
    // note(), error() and warning() be called from any thread.
    QMetaObject::invokeMethod(
        application, [action = std::move(action)] { action(Reports::shared()); },
        Qt::QueuedConnection);
}

} // namespace

Reports::Reports(Config config, QString folder, std::unique_ptr<CrashSource> crashSource,
                 QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_folder(std::move(folder)),
      m_diary(std::make_unique<Diary>(m_folder)), m_crashes(new CrashStore(m_folder, this)),
      m_crashSource(std::move(crashSource)) {}

Reports::~Reports() = default;

Reports& Reports::shared() {
    if (!g_shared) {
        const QString folder = Config::folder();
        auto source =
            std::make_unique<PendingCrashSource>(QDir(folder).filePath(QStringLiteral("pending")));
        // Owned by the application, so it goes before the application does.
        g_shared =
            new Reports(Config::load(), folder, std::move(source), QCoreApplication::instance());
    }
    return *g_shared;
}

void Reports::start() {
    m_diary->startRun();
    m_crashes->start(
        [self = QPointer<Reports>(this)](const QDateTime& date) {
            if (!self)
                return;
            qCInfo(reportsLog, "crash found from %s", qPrintable(date.toString(Qt::ISODate)));
            if (self->onCrashFound)
                self->onCrashFound(date);
        },
        m_crashSource.get());
    if (m_crashSource && !m_crashSource->startCapturing(m_config.version, m_config.build))
        qCWarning(reportsLog, "crash capture unavailable");
    // Queued, so the outbox drain starts only after start() has returned to the event loop.
    QMetaObject::invokeMethod(
        this, [this] { sender().sendWaiting(); }, Qt::QueuedConnection);
}

Sender Reports::sender() const {
    Sender sender(m_config);
    sender.timeout = uploadTimeout;
    return sender;
}

void Reports::showWindow() {
    present(std::make_unique<ReportModel>(*this));
}

void Reports::showReceiptPreview(const QString& reference) {
    auto model = std::make_unique<ReportModel>(*this);
    model->showReceipt(reference);
    present(std::move(model));
}

void Reports::present(std::unique_ptr<ReportModel> model) {
    // Replacing the model deletes the previous one; a send still on its way for it finds its
    // QPointer null and only retires the crash.
    m_model = std::move(model);
    const QString crash =
        m_model->hasCrash() ? QStringLiteral(" with crash ") + m_model->crashName() : QString();
    qCInfo(reportsLog, "report window shown%s", qUtf8Printable(crash));
    if (onPresent)
        onPresent(*m_model);
}

void Reports::note(const QString& text) {
    onMainThread([text](Reports& reports) { reports.diary().note(text); });
}

void Reports::error(const QString& text) {
    qCCritical(reportsLog, "%s", qPrintable(text));
    onMainThread(
        [text](Reports& reports) { reports.diary().log(Diary::Level::error, text, true); });
}

void Reports::warning(const QString& text) {
    qCWarning(reportsLog, "%s", qPrintable(text));
    onMainThread(
        [text](Reports& reports) { reports.diary().log(Diary::Level::warning, text, false); });
}

} // namespace varnet
