/*
 * Collects the crash records left by the fatal-signal handler. Each finished record is converted
 * to a crash document, and every listed file is deleted, so each record is handed over at most
 * once.
 */
#include "reports/pending_crash_source.h"

#include "reports/crash_capture.h"
#include "reports/crash_record.h"
#include "reports/private_file.h"
#include "reports/reports_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace varnet {

namespace {
// Far more than a record the handler writes (a few frames and a memory map).
constexpr qint64 kMaxRecordBytes = 16 * 1024 * 1024;
} // namespace

std::vector<CrashPayload> PendingCrashSource::takePastPayloads() {
    std::vector<CrashPayload> payloads;
    const QDir dir(m_folder);
    // Name order makes the returned payloads follow the file names. The ".partial" files are
    // listed only so that they get deleted.
    const QStringList names = dir.entryList(
        {QStringLiteral("*.crash"), QStringLiteral("*.partial")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        // Records above 16 MiB are deleted unread and without a warning, like partial ones.
        if (name.endsWith(QLatin1String(".crash")) && QFileInfo(path).size() <= kMaxRecordBytes) {
            const auto record = privateFile::read(path);
            const auto payload = record ? crashRecord::toPayload(*record) : std::nullopt;
            if (payload)
                payloads.push_back(*payload);
            else
                qCWarning(reportsLog, "dropped an unreadable crash record");
        }
        QFile::remove(path);
    }
    return payloads;
}

bool PendingCrashSource::startCapturing(const QString& version, const QString& build) {
    return crashCapture::install(m_folder, version, build);
}

} // namespace varnet
