/*
 * Holds the state of one report form. The constructor picks the newest stored crash and a
 * prefilled message, and the setters signal only real changes. details(), preview() and outgoing()
 * build the shown and the sent forms from the same diary and settings data. send() moves the state
 * from editing or failed through sending to sent, waiting or failed, and retires a stored crash
 * once it has gone out or been kept in the outbox. Attaching and dismissing crashes both go
 * through setCrash, which also refreshes the preview.
 */
#include "reports/report_model.h"

#include "reports/display_date.h"
#include "reports/error_log.h"
#include "reports/private_file.h"
#include "reports/report_failure.h"
#include "reports/reports.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace varnet {

namespace {

// Only the first character is lowered, so a step "Opened settings" reads "after: opened settings";
// empty text comes back unchanged.
QString firstLowered(QString text) {
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

QJsonObject toJson(const Reports::Summary& summary) {
    QJsonObject object;
    for (const auto& [key, value] : summary)
        object.insert(key, value);
    return object;
}

} // namespace

ReportModel::ReportModel(Reports& reports, QObject* parent) : QObject(parent), m_reports(reports) {
    // Only the front entry is considered, as the newest; any others stay in the store untouched.
    const std::vector<CrashStore::Crash> crashes = m_reports.crashes().all();
    if (!crashes.empty()) {
        const CrashStore::Crash& newest = crashes.front();
        const auto data = privateFile::read(newest.file);
        // A crash that cannot be read or is over kMaxCrashBytes is not attached and does not
        // prefill the message. The name "on <date>" makes the message read "<app> quit
        // unexpectedly on <date>".
        if (data && data->size() <= kMaxCrashBytes)
            m_crash = Attachment{QStringLiteral("on ") + displayDate::format(newest.date), *data,
                                 QStringLiteral("crash.json"), newest};
    }

    const Diary& diary = m_reports.diary();
    if (m_crash) {
        m_message =
            m_reports.config().appName + QStringLiteral(" quit unexpectedly ") + m_crash->name;
        // previousSteps is used here, as details() also uses it whenever a stored crash is
        // attached.
        if (!diary.previousSteps().isEmpty())
            m_message += QStringLiteral(", after: ") + firstLowered(diary.previousSteps().last());
        m_message += u'.';
    } else if (const auto& lastError = diary.lastError();
               lastError && lastError->at.secsTo(QDateTime::currentDateTimeUtc()) < 24 * 60 * 60) {
        m_message = lastError->text;
    }
}

// Each setter returns early on an unchanged value, so bound views are not notified again for
// nothing.
void ReportModel::setMessage(const QString& message) {
    if (message == m_message)
        return;
    m_message = message;
    emit messageChanged();
}

void ReportModel::setEmail(const QString& email) {
    if (email == m_email)
        return;
    m_email = email;
    emit emailChanged();
}

// The details flag also changes the preview text, hence the second signal; showDetails only
// affects display and emits just its own.
void ReportModel::setIncludeDetails(bool include) {
    if (include == m_includeDetails)
        return;
    m_includeDetails = include;
    emit includeDetailsChanged();
    emit previewChanged();
}

void ReportModel::setShowDetails(bool show) {
    if (show == m_showDetails)
        return;
    m_showDetails = show;
    emit showDetailsChanged();
}

// Reference and failure default to empty, so moving to a state without them clears the earlier
// ones; one stateChanged covers all three properties.
void ReportModel::setState(State state, const QString& reference, const QString& failure) {
    if (state == m_state && reference == m_reference && failure == m_failureMessage)
        return;
    m_state = state;
    m_reference = reference;
    m_failureMessage = failure;
    emit stateChanged();
}

void ReportModel::setCrash(std::optional<Attachment> crash) {
    m_crash = std::move(crash);
    emit crashChanged();
    emit previewChanged();
}

QJsonObject ReportModel::details() const {
    QJsonObject details;
    const Diary& diary = m_reports.diary();
    const QStringList& steps = crashIsStored() ? diary.previousSteps() : diary.steps();
    if (!steps.isEmpty())
        details.insert(QStringLiteral("steps"), QJsonArray::fromStringList(steps));
    if (const auto& lastError = diary.lastError())
        details.insert(
            QStringLiteral("lastError"),
            QJsonObject{{QStringLiteral("text"), lastError->text},
                        {QStringLiteral("at"), lastError->at.toUTC().toString(Qt::ISODate)}});
    const QJsonObject settings = toJson(m_reports.settingsSummary());
    if (!settings.isEmpty())
        details.insert(QStringLiteral("settings"), settings);
    return details;
}

QString ReportModel::preview() const {
    const Config& config = m_reports.config();
    QString text = config.appName + u' ' + config.version + QStringLiteral(" (") + config.build +
                   QStringLiteral(")\n") + Config::osVersion() + QStringLiteral(" · ") +
                   Config::model();
    // With details off, the preview keeps only the app, version, build, OS and model line,
    // matching outgoing(), which then sends no details or files.
    if (!m_includeDetails)
        return text + QStringLiteral("\n\nNo technical details.");
    const QJsonObject details = this->details();
    if (!details.isEmpty())
        text += QStringLiteral("\n\n") +
                QString::fromUtf8(QJsonDocument(details).toJson(QJsonDocument::Indented)).trimmed();
    if (m_crash)
        text += QStringLiteral("\n\nCrash report: %1, %2 KB")
                    .arg(m_crash->filename)
                    .arg(m_crash->data.size() / 1024 + 1);
    if (const auto log = m_reports.diary().errorLog()) {
        const QStringList lines = errorLog::lines(*log);
        text += QStringLiteral("\n\nerrors.log (%1 lines):\n").arg(lines.size()) +
                lines.mid(qMax<qsizetype>(0, lines.size() - 20)).join(u'\n');
    }
    return text;
}

bool ReportModel::canSend() const {
    return m_reports.config().isComplete();
}

QString ReportModel::cannotSendReason() const {
    // Uses the notConfigured text, so the form says what a send would fail with.
    return canSend() ? QString() : ReportFailure::notConfigured().description();
}

QString ReportModel::reportText() const {
    // The message is what the user wrote the report for; pasted elsewhere it must come along.
    const QString message = m_message.trimmed();
    return message.isEmpty() ? preview() : message + QStringLiteral("\n\n") + preview();
}

OutgoingReport ReportModel::outgoing() const {
    const Config& config = m_reports.config();
    OutgoingReport report;
    report.fields = {
        {QStringLiteral("version"), config.version},
        {QStringLiteral("build"), config.build},
        {QStringLiteral("os"), Config::osVersion()},
        {QStringLiteral("model"), Config::model()},
        {QStringLiteral("kind"), m_crash ? QStringLiteral("crash") : QStringLiteral("problem")}};
    if (const QString message = m_message.trimmed(); !message.isEmpty())
        report.fields[QStringLiteral("message")] = message;
    if (const QString email = m_email.trimmed(); !email.isEmpty())
        report.fields[QStringLiteral("email")] = email;
    if (!m_includeDetails)
        return report;
    if (const QJsonObject details = this->details(); !details.isEmpty())
        report.fields[QStringLiteral("details")] =
            QString::fromUtf8(QJsonDocument(details).toJson(QJsonDocument::Compact));
    if (m_crash)
        report.files.push_back({QStringLiteral("crash"), m_crash->filename, m_crash->data});
    if (const auto log = m_reports.diary().errorLog())
        report.files.push_back(
            {QStringLiteral("errors"), QStringLiteral("errors.log"), log->toUtf8()});
    return report;
}

void ReportModel::send() {
    // Calls while sending, sent or waiting do nothing, so a second tap cannot upload twice.
    if (m_state != State::editing && m_state != State::failed)
        return;
    setState(State::sending);
    const OutgoingReport report = outgoing();
    // A stored crash sent along is not offered again; one left out stays for the next report.
    const std::optional<CrashStore::Crash> retire =
        m_includeDetails && m_crash ? m_crash->stored : std::nullopt;
    // The outcome is applied through the crash store, which outlives this model: a window
    // reopened while the report is on its way replaces the model, and the crash that went out
    // must still be retired.
    CrashStore* crashes = &m_reports.crashes();
    // The QPointer lets the continuation see that this model was destroyed, for example when a new
    // window replaced it; result() rethrows the failure the sender set into the catch blocks.
    const QPointer<ReportModel> self(this);
    m_reports.sender().send(report).then(crashes, [self, crashes, retire](QFuture<QString> sent) {
        try {
            const QString reference = sent.result();
            if (retire)
                crashes->remove(*retire);
            if (self)
                self->setState(State::sent, reference);
        } catch (const ReportFailure& failure) {
            // Offline means the sender kept the report in the outbox, so the crash is retired as
            // sent and the form shows waiting, not failed.
            if (failure.kind() == ReportFailure::Kind::offline) {
                if (retire)
                    crashes->remove(*retire);
                if (self)
                    self->setState(State::waiting);
            } else if (self) {
                self->setState(State::failed, {}, failure.description());
            }
        } catch (const std::exception& error) {
            if (self)
                self->setState(State::failed, {}, QString::fromUtf8(error.what()));
        }
    });
}

void ReportModel::attachCrashFile(const QString& path) {
    const QFileInfo info(path);
    // Too large a file is turned away without reading it whole.
    const auto data = info.size() > kMaxCrashBytes ? std::optional<QByteArray>(QByteArray())
                                                   : privateFile::read(path);
    if (!data)
        return;
    if (info.size() > kMaxCrashBytes || data->size() > kMaxCrashBytes) {
        setState(State::failed, {},
                 QStringLiteral("That crash report is too large to send (over 512 KB)."));
        return;
    }
    // A picked file has no stored entry, so sending or dismissing it removes nothing from the
    // crash store; its file name also serves as its shown name.
    setCrash(Attachment{info.fileName(), *data, info.fileName(), std::nullopt});
}

void ReportModel::dismissCrash() {
    if (!m_crash)
        return;
    // Dismissing deletes a stored crash for good, unlike sending with details off, which keeps it
    // for a later report.
    if (m_crash->stored)
        m_reports.crashes().remove(*m_crash->stored);
    setCrash(std::nullopt);
}

void ReportModel::showReceipt(const QString& reference) {
    setState(State::sent, reference);
}

QString ReportModel::chooserTitle() {
    return QStringLiteral("Choose a Crash Report");
}

QString ReportModel::chooserMessage() const {
    return QStringLiteral("Crash reports for ") + m_reports.config().appName +
           QStringLiteral(" end in .json.");
}

} // namespace varnet
