#pragma once

#include "reports/crash_payload.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

namespace varnet {

class CrashSource;

// Keeps the newest crash documents as files in "crashes" inside the package's data folder,
// each named by the FNV-1a hash of its bytes so that a crash delivered twice is stored and
// reported once, and tells its owner when crashes it had not seen arrive. Main thread.
// The crash date is the file's modification time: Linux has no settable creation time.
class CrashStore : public QObject {
    Q_OBJECT
public:
    struct Crash {
        QString file;
        QDateTime date;
        bool operator==(const Crash&) const = default;
    };

    static constexpr int kKeep = 5;
    static constexpr int kMaxAgeDays = 30;

    // `dataFolder` is the package's data folder.
    explicit CrashStore(QString dataFolder, QObject* parent = nullptr);

    // Stores the callback, prunes, subscribes to the source's later deliveries and saves the
    // crashes it already holds.
    void start(std::function<void(const QDateTime&)> onFound, CrashSource* source);
    // The stored crashes, newest first.
    std::vector<Crash> all() const;
    void remove(const Crash& crash);
    // Stores the crashes not seen before, prunes, and calls onFound once with the latest date
    // among those stored.
    void save(const std::vector<CrashPayload>& crashes);
    // A delivery from any thread: saved on this object's thread.
    void didReceive(std::vector<CrashPayload> crashes);
    void prune();

    // "crashes" inside the data folder, created on every read.
    QString folder() const;
    // "%016llx" of the bytes' 64-bit FNV-1a hash, then ".json".
    static QString fileName(const QByteArray& bytes);

    std::function<void(const QDateTime&)> onFound;

private:
    QString m_dataFolder;
};

} // namespace varnet
