/*
 * Keeps crash documents as files named by the hash of their bytes, each dated by its modification
 * time. Crashes delivered on any thread pass through didReceive, which queues save onto this
 * object's thread. save writes only crashes it has not seen, prunes, and reports the newest new
 * date. all reads the files back newest first, and prune removes files in that order.
 */
#include "reports/crash_store.h"

#include "reports/crash_source.h"
#include "reports/crypto_digest.h"
#include "reports/private_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <optional>

namespace varnet {

CrashStore::CrashStore(QString dataFolder, QObject* parent)
    : QObject(parent), m_dataFolder(std::move(dataFolder)) {}

QString CrashStore::folder() const {
    const QString path = QDir(m_dataFolder).filePath(QStringLiteral("crashes"));
    privateFile::ensureFolder(path);
    return path;
}

QString CrashStore::fileName(const QByteArray& bytes) {
    // Width 16, base 16, zero fill: a hash of 0x1f gives "000000000000001f.json", so the same
    // bytes always map to the same name.
    return QStringLiteral("%1.json").arg(cryptoDigest::fnv1a64(bytes), 16, 16, QLatin1Char('0'));
}

void CrashStore::start(std::function<void(const QDateTime&)> found, CrashSource* source) {
    onFound = std::move(found);
    prune();
    if (!source)
        return;
    // The QPointer drops deliveries that arrive after the store is destroyed.
    source->onPayloads = [self = QPointer<CrashStore>(this)](std::vector<CrashPayload> crashes) {
        if (self)
            self->didReceive(std::move(crashes));
    };
    save(source->takePastPayloads());
}

void CrashStore::didReceive(std::vector<CrashPayload> crashes) {
    // Queued with this as the context, so the save runs on the store's thread, and does not run at
    // all once the store is gone.
    QMetaObject::invokeMethod(
        this, [this, crashes = std::move(crashes)] { save(crashes); }, Qt::QueuedConnection);
}

void CrashStore::save(const std::vector<CrashPayload>& crashes) {
    const QDir dir(folder());
    std::optional<QDateTime> latest;
    for (const CrashPayload& crash : crashes) {
        const QString path = dir.filePath(fileName(crash.json));
        // An existing name means the same bytes were stored before. Such crashes, and failed
        // writes, are not dated and do not count toward latest.
        if (QFileInfo::exists(path) || !privateFile::write(path, crash.json))
            continue;
        QFile file(path);
        if (file.open(QIODevice::ReadWrite)) {
            // Dating the file with the crash time makes all() and prune order and age it by when
            // the crash happened.
            file.setFileTime(crash.date, QFileDevice::FileModificationTime);
            file.setFileTime(crash.date, QFileDevice::FileAccessTime);
        }
        if (!latest || crash.date > *latest)
            latest = crash.date;
    }
    prune();
    if (latest && onFound)
        onFound(*latest);
}

std::vector<CrashStore::Crash> CrashStore::all() const {
    std::vector<Crash> crashes;
    const QDir dir(folder());
    for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files)) {
        if (info.suffix() != QLatin1String("json"))
            continue;
        const QDateTime date = info.lastModified().toUTC();
        // An unreadable time becomes the epoch, which is past the age limit, so the next prune
        // deletes the file.
        crashes.push_back(
            {info.filePath(), date.isValid() ? date : QDateTime::fromSecsSinceEpoch(0)});
    }
    std::stable_sort(crashes.begin(), crashes.end(),
                     [](const Crash& a, const Crash& b) { return a.date > b.date; });
    return crashes;
}

void CrashStore::remove(const Crash& crash) {
    QFile::remove(crash.file);
}

void CrashStore::prune() {
    const QDateTime oldest = QDateTime::currentDateTimeUtc().addDays(-kMaxAgeDays);
    const std::vector<Crash> crashes = all();
    for (size_t index = 0; index < crashes.size(); ++index) {
        // The list is newest first, so with seven crashes indices 5 and 6, the two oldest, are
        // removed. Any crash older than thirty days is removed wherever it sits.
        if (index >= size_t(kKeep) || crashes[index].date < oldest)
            remove(crashes[index]);
    }
}

} // namespace varnet
