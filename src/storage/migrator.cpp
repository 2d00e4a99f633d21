#include "storage/migrator.h"

#include "core/logging.h"
#include "storage/database_pool.h"

#include <algorithm>

namespace varnet::migrator {

namespace {
const QString kLedger = QStringLiteral("appliedMigration");
}

std::vector<QString> applied(DatabaseConnection& db) {
    std::vector<QString> identifiers;
    Statement rows =
        db.prepare(QStringLiteral("SELECT identifier FROM \"%1\" ORDER BY rowid").arg(kLedger));
    while (rows.next())
        identifiers.push_back(rows.text(0));
    return identifiers;
}

void migrate(DatabasePool& pool, const std::vector<Migration>& migrations) {
    const std::vector<QString> done = pool.write([](DatabaseConnection& db) {
        db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (identifier TEXT NOT NULL "
                                  "PRIMARY KEY)")
                       .arg(kLedger));
        return applied(db);
    });
    for (const Migration& migration : migrations) {
        if (std::find(done.begin(), done.end(), migration.identifier) != done.end())
            continue;
        pool.write(
            [&](DatabaseConnection& db) {
                migration.steps(db);
                db.execute(
                    QStringLiteral("INSERT INTO \"%1\" (identifier) VALUES (?)").arg(kLedger),
                    {migration.identifier});
            },
            /*suspendForeignKeys=*/true);
        qCInfo(log::migration, "applied migration %s", qUtf8Printable(migration.identifier));
    }
}

} // namespace varnet::migrator
