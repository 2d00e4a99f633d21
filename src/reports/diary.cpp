/*
 * Holds breadcrumb steps and the last shown error in memory and mirrors them to files in one
 * folder. startRun reads what the previous run left, deletes the old steps file and trims the
 * error log. After that, note and log update memory at once and queue their file writes on a
 * single-thread pool, so the writes land in call order. The last-error file alone is written
 * synchronously.
 */
#include "reports/diary.h"

#include "reports/error_log.h"
#include "reports/private_file.h"
#include "reports/text_cut.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace varnet {

namespace {

const QString kStepsFile = QStringLiteral("steps.json");
const QString kLastErrorFile = QStringLiteral("last-error.json");
const QString kErrorLogFile = QStringLiteral("errors.log");

// Runs on the queue thread. It creates the folder if needed and appends one line, and it restricts
// the file to its owner only when this call created it.
void append(const QString& folder, const QString& path, const QByteArray& line) {
    privateFile::ensureFolder(folder);
    QFile file(path);
    const bool created = !file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    if (created)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(line);
}

// A list of strings, or an empty list when the bytes are anything else.
QStringList decodeSteps(const QByteArray& json) {
    QStringList steps;
    // Any non-string element discards the whole list. Bytes that are not a JSON array give no
    // elements, and so an empty list.
    for (const QJsonValue& step : QJsonDocument::fromJson(json).array()) {
        if (!step.isString())
            return {};
        steps << step.toString();
    }
    return steps;
}

std::optional<LastError> decodeLastError(const QByteArray& json) {
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    const QJsonValue text = object.value(QStringLiteral("text"));
    const std::optional<QDateTime> at =
        errorLog::parseTime(object.value(QStringLiteral("at")).toString());
    // Both fields must be present and well formed; an "at" without a zone is enough to reject the
    // record.
    if (!text.isString() || !at)
        return std::nullopt;
    return LastError{text.toString(), *at};
}

} // namespace

Diary::Diary(QString folder) : m_folder(std::move(folder)) {
    m_queue.setMaxThreadCount(1);
    m_queue.setThreadPriority(QThread::LowPriority);
}

Diary::~Diary() {
    m_queue.waitForDone();
}

QString Diary::filePath(const QString& name) const {
    return QDir(m_folder).filePath(name);
}

void Diary::startRun() {
    if (const auto bytes = privateFile::read(filePath(kStepsFile)))
        m_previousSteps = decodeSteps(*bytes);
    if (const auto bytes = privateFile::read(filePath(kLastErrorFile)))
        m_lastError = decodeLastError(*bytes);
    // Deleting the file after reading it means steps carry over one run only; a run that notes
    // nothing leaves no steps for the next.
    QFile::remove(filePath(kStepsFile));

    const auto bytes = privateFile::read(filePath(kErrorLogFile));
    if (!bytes)
        return;
    const QString pruned =
        errorLog::prune(QString::fromUtf8(*bytes), QDateTime::currentDateTimeUtc());
    // The log is rewritten only when pruning changed its bytes, so an untouched log is left as it
    // is at each launch.
    if (pruned.toUtf8() != *bytes)
        privateFile::write(filePath(kErrorLogFile), pruned.toUtf8());
}

void Diary::note(const QString& text) {
    m_steps << textCut::prefix(text, kStepLength);
    // Capped at ten: the eleventh note drops the first. Each note queues a rewrite of the whole
    // list, so the last queued write holds the final state.
    while (m_steps.size() > kMaxSteps)
        m_steps.removeFirst();
    const QByteArray json =
        QJsonDocument(QJsonArray::fromStringList(m_steps)).toJson(QJsonDocument::Compact);
    m_queue.start([folder = m_folder, path = filePath(kStepsFile), json] {
        privateFile::ensureFolder(folder);
        privateFile::write(path, json);
    });
}

void Diary::log(Level level, const QString& text, bool shown) {
    QString message = textCut::prefix(text, kMessageLength);
    // Newlines become spaces so each message stays on one log line, which prune and lines() rely
    // on.
    message.replace(u'\n', u' ');
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (shown) {
        m_lastError = LastError{message, now};
        const QJsonObject object{{QStringLiteral("text"), message},
                                 {QStringLiteral("at"), now.toString(Qt::ISODate)}};
        privateFile::write(filePath(kLastErrorFile),
                           QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    const QByteArray line = errorLog::line(
        now, level == Level::error ? QStringLiteral("error") : QStringLiteral("warning"), message);
    m_queue.start(
        [folder = m_folder, path = filePath(kErrorLogFile), line] { append(folder, path, line); });
}

std::optional<QString> Diary::errorLog() const {
    const auto bytes = privateFile::read(filePath(kErrorLogFile));
    if (!bytes)
        return std::nullopt;
    return errorLog::attachable(QString::fromUtf8(*bytes));
}

void Diary::waitForWrites() {
    m_queue.waitForDone();
}

} // namespace varnet
