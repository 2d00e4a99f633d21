/*
 * Applies schema migrations to a history database and records each applied identifier in a ledger
 * table. migrate creates the ledger, reads it and refuses a history that names an unknown
 * migration. It then runs each missing migration in its own write, with the ledger insert in that
 * same write. verifyCurrent only reads: it checks that the ledger exists, names nothing unknown
 * and has as many entries as there are migrations.
 */
#include "storage/migrator.h"

#include "core/error.h"
#include "core/logging.h"
#include "storage/database_pool.h"

#include <algorithm>
#include <optional>

namespace varnet::migrator {

const QString kLedger = QStringLiteral("appliedMigration");

namespace {

void refuseNewer(const std::vector<QString>& applied, const std::vector<Migration>& migrations) {
    if (writtenByNewer(applied, migrations))
        throw Error(QStringLiteral("The history was written by a newer version of Varnet."));
}

} // namespace

bool writtenByNewer(const std::vector<QString>& applied, const std::vector<Migration>& migrations) {
    // True when some applied identifier matches none of the given migrations; an empty applied
    // list is never newer.
    return std::any_of(applied.begin(), applied.end(), [&](const QString& identifier) {
        return std::none_of(migrations.begin(), migrations.end(),
                            [&](const Migration& m) { return m.identifier == identifier; });
    });
}

std::vector<QString> applied(DatabaseConnection& db) {
    std::vector<QString> identifiers;
    // The table name is formatted in, quoted, because names cannot be bound; ordering by rowid
    // gives insertion order.
    Statement rows =
        db.prepare(QStringLiteral("SELECT identifier FROM \"%1\" ORDER BY rowid").arg(kLedger));
    while (rows.next())
        identifiers.push_back(rows.text(0));
    return identifiers;
}

void migrate(DatabasePool& pool, const std::vector<Migration>& migrations) {
    // Creating the ledger and reading it happen in one write, so a fresh history yields an empty
    // ledger instead of a failed read.
    const std::vector<QString> done = pool.write([](DatabaseConnection& db) {
        db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (identifier TEXT NOT NULL "
                                  "PRIMARY KEY)")
                       .arg(kLedger));
        return applied(db);
    });
    // A newer version's schema is not ours to change: nothing is migrated, and the store that
    // opens it goes no further.
    refuseNewer(done, migrations);
    for (const Migration& migration : migrations) {
        // Migrations already applied are skipped by identifier, whatever their position in the
        // ledger.
        if (std::find(done.begin(), done.end(), migration.identifier) != done.end())
            continue;
        pool.write(
            [&](DatabaseConnection& db) {
                migration.steps(db);
                // The identifier is recorded in the same write as the steps, so a migration that
                // fails leaves no ledger row and runs again on the next migrate.
                db.execute(
                    QStringLiteral("INSERT INTO \"%1\" (identifier) VALUES (?)").arg(kLedger),
                    {migration.identifier});
            },
            /*suspendForeignKeys=*/true);
        qCInfo(log::migration, "applied migration %s", qUtf8Printable(migration.identifier));
    }
}

void verifyCurrent(DatabasePool& pool, const std::vector<Migration>& migrations) {
    const auto done = pool.read([](DatabaseConnection& db) -> std::optional<std::vector<QString>> {
        if (!db.integer(QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND "
                                       "name = ?"),
                        {kLedger}))
            return std::nullopt;
        return applied(db);
    });
    if (!done)
        throw Error(QStringLiteral("The file is not a Varnet history."));
    refuseNewer(*done, migrations);
    // A count is enough here: after refuseNewer every applied identifier is a given one and the
    // ledger's primary key forbids repeats, so fewer entries means some migrations are missing.
    if (done->size() < migrations.size())
        throw Error(QStringLiteral("The history was written by an older version of Varnet; "
                                   "start Varnet once to update it."));
}

} // namespace varnet::migrator
