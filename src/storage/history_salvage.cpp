#include "storage/history_salvage.h"

#include "core/error.h"
#include "core/logging.h"
#include "storage/database_connection.h"
#include "storage/database_pool.h"
#include "storage/history_migrations.h"
#include "storage/lost_items.h"
#include "storage/migrator.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <set>
#include <sqlite3.h>

namespace varnet::historySalvage {

namespace {

enum class Finding { sound, damaged, unwritable };

struct Check {
    Finding finding = Finding::sound;
    QString reason;
};

// Damaged inside. A file that is no database at all is not taken for a damaged history: the
// store refuses to open it and the launch stops with the file untouched.
bool isDamage(int code) {
    return (code & 0xff) == SQLITE_CORRUPT;
}

bool isForeign(int code) {
    return (code & 0xff) == SQLITE_NOTADB;
}

int stopAtDeadline(void* deadline) {
    return static_cast<QDeadlineTimer*>(deadline)->hasExpired() ? 1 : 0;
}

// Runs one statement to its end; the rows of a check are collected into result.
int run(sqlite3* db, const char* sql, QStringList* result = nullptr) {
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (code == SQLITE_OK) {
        while ((code = sqlite3_step(statement)) == SQLITE_ROW)
            if (result)
                result->append(QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
        if (code == SQLITE_DONE)
            code = SQLITE_OK;
    }
    sqlite3_finalize(statement);
    return code;
}

Check check(const QString& path) {
    sqlite3* db = nullptr;
    const QByteArray file = path.toUtf8();
    int code = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const auto finish = [&](Finding finding) {
        Check result{finding, finding == Finding::sound ? QString()
                              : db                      ? QString::fromUtf8(sqlite3_errmsg(db))
                                                        : QString::fromUtf8(sqlite3_errstr(code))};
        sqlite3_close_v2(db);
        return result;
    };
    if (code != SQLITE_OK)
        return finish(isDamage(code)    ? Finding::damaged
                      : isForeign(code) ? Finding::sound
                                        : Finding::unwritable);
    // Whatever is found, the file is left as it is: no checkpoint folds the log into it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db, 5000);

    // A newer version's history is neither tried with a write nor set aside: the store
    // refuses it as it opens, and the file stays as it is.
    QStringList ledger;
    const QByteArray readLedger =
        QStringLiteral("SELECT identifier FROM \"%1\"").arg(migrator::kLedger).toUtf8();
    if (run(db, readLedger.constData(), &ledger) == SQLITE_OK &&
        migrator::writtenByNewer({ledger.begin(), ledger.end()}, historyMigrations::all()))
        return finish(Finding::sound);

    QDeadlineTimer deadline(kCheckBudgetMilliseconds);
    sqlite3_progress_handler(db, 1000, &stopAtDeadline, &deadline);
    QStringList problems;
    code = run(db, "PRAGMA quick_check(20)", &problems);
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    if (isDamage(code))
        return finish(Finding::damaged);
    if (isForeign(code))
        return finish(Finding::sound);
    if (code != SQLITE_OK && code != SQLITE_INTERRUPT)
        return finish(Finding::unwritable);
    if (code == SQLITE_OK && problems != QStringList{QStringLiteral("ok")}) {
        Check result{Finding::damaged, problems.join(QStringLiteral("; "))};
        sqlite3_close_v2(db);
        return result;
    }
    // Interrupted by the budget: what was read is sound, and that has to do.

    // A change that leaves nothing behind, committed as any change is.
    code = run(db, "BEGIN IMMEDIATE");
    if (code == SQLITE_OK)
        code = run(db, "CREATE TABLE writeCheck (x)");
    if (code == SQLITE_OK)
        code = run(db, "DROP TABLE writeCheck");
    if (code == SQLITE_OK)
        code = run(db, "COMMIT");
    if (code != SQLITE_OK) {
        const Finding finding = isDamage(code) ? Finding::damaged : Finding::unwritable;
        Check result{finding, QString::fromUtf8(sqlite3_errmsg(db))};
        run(db, "ROLLBACK");
        sqlite3_close_v2(db);
        return result;
    }
    return finish(Finding::sound);
}

// The file and its log, renamed together so that SQLite still finds the log beside the file.
bool moveAside(const QString& path, const QString& target) {
    if (!QFile::rename(path, target))
        return false;
    for (const char* suffix : {"-wal", "-shm"})
        if (QFile::exists(path + QLatin1String(suffix)))
            QFile::rename(path + QLatin1String(suffix), target + QLatin1String(suffix));
    return true;
}

// The row ids of the table as far as they can be read, from either end of the damage.
std::set<int64_t> readableRowIds(DatabaseConnection& db, const QString& table) {
    std::set<int64_t> ids;
    for (const char* order : {"ASC", "DESC"}) {
        try {
            Statement rows = db.prepareOnce(
                QStringLiteral("SELECT rowid FROM old.%1 ORDER BY rowid %2").arg(table, order));
            while (rows.next())
                ids.insert(rows.integer(0));
        } catch (const Error&) {
            // Damage ends the walk; the other direction reads from the far side.
        }
    }
    return ids;
}

// Copies every readable row of the table, one at a time, skipping those that cannot be read
// or no longer fit (an asset whose item was lost). Returns how many were copied.
int64_t copyRows(DatabaseConnection& db, const QString& table, const QString& columns,
                 const QString& condition = QString()) {
    int64_t copied = 0;
    const QString sql =
        QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM old.%1 WHERE rowid = ?%3")
            .arg(table, columns,
                 condition.isEmpty() ? QString() : QStringLiteral(" AND ") + condition);
    for (int64_t id : readableRowIds(db, table)) {
        try {
            db.prepare(sql, {id}).run();
            copied += db.changes();
        } catch (const Error&) {
        }
    }
    return copied;
}

// Creates the fresh history at path and copies into it what the damaged copy still holds.
int64_t salvage(const QString& damaged, const QString& path, const BlobStore& blobs) {
    // The damaged file is read from a copy: opening it could fold its log into it.
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(QStringLiteral("damaged.sqlite"));
    if (!scratch.isValid() || !QFile::copy(damaged, copy))
        throw Error(QStringLiteral("the damaged history could not be copied for reading"));
    if (QFile::exists(damaged + QStringLiteral("-wal")))
        QFile::copy(damaged + QStringLiteral("-wal"), copy + QStringLiteral("-wal"));

    {
        DatabasePool pool(path, 1);
        migrator::migrate(pool, historyMigrations::all());
    }
    DatabaseConnection db(path);
    db.execute(QStringLiteral("ATTACH DATABASE ? AS old"), {copy});
    const int64_t items = copyRows(db, QStringLiteral("item"),
                                   QStringLiteral("id, contentHash, createdAt, sourceBundleID, "
                                                  "primaryType, kind, previewText, "
                                                  "thumbnailDigest, pixelWidth, pixelHeight, "
                                                  "totalBytes, ocrState, pinnedAt"));
    // Item rows lost where their representations survive: made again from those.
    const std::set<int64_t> assetRows = readableRowIds(db, QStringLiteral("asset"));
    const std::vector<lostItems::Rebuilt> rebuilt = lostItems::rebuild(db, assetRows, blobs);
    copyRows(db, QStringLiteral("asset"),
             QStringLiteral("id, itemId, ordinal, type, digest, byteCount"));
    copyRows(db, QStringLiteral("itemSearch"),
             QStringLiteral("rowid, previewText, ocrText, itemId"),
             QStringLiteral("itemId IN (SELECT id FROM main.item)"));
    lostItems::addSearchRows(db, rebuilt);
    db.execute(QStringLiteral("DETACH DATABASE old"));
    if (!rebuilt.empty())
        qCInfo(log::store, "rebuilt %lld item(s) from their representations",
               static_cast<long long>(rebuilt.size()));
    return items + static_cast<int64_t>(rebuilt.size());
}

} // namespace

Outcome prepare(const QString& databasePath, const BlobStore& blobs) {
    if (!QFileInfo::exists(databasePath))
        return {};
    const Check found = check(databasePath);
    if (found.finding == Finding::sound)
        return {};
    if (found.finding == Finding::unwritable) {
        qCCritical(log::store, "history %s cannot be written: %s", qUtf8Printable(databasePath),
                   qUtf8Printable(found.reason));
        return {Outcome::State::unwritable, {}, 0, found.reason};
    }

    const QString aside =
        databasePath + QStringLiteral(".damaged-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    qCCritical(log::store, "history %s is damaged (%s); it is kept as %s",
               qUtf8Printable(databasePath), qUtf8Printable(found.reason), qUtf8Printable(aside));
    if (!moveAside(databasePath, aside))
        return {Outcome::State::unwritable,
                {},
                0,
                QStringLiteral("the damaged history could not be moved aside")};
    Outcome outcome{Outcome::State::recovered, aside, 0, found.reason};
    try {
        outcome.itemsRecovered = salvage(aside, databasePath, blobs);
        qCInfo(log::store, "recovered %lld item(s) from the damaged history",
               static_cast<long long>(outcome.itemsRecovered));
    } catch (const Error& error) {
        // A fresh history is better than none: the store creates it as it opens.
        qCCritical(log::store, "nothing could be recovered: %s", error.what());
        QFile::remove(databasePath);
        QFile::remove(databasePath + QStringLiteral("-wal"));
        QFile::remove(databasePath + QStringLiteral("-shm"));
    }
    return outcome;
}

} // namespace varnet::historySalvage
