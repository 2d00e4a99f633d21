#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace varnet {

class DatabaseConnection;
class DatabasePool;

// A named schema change; applied once, in order, and recorded in the ledger.
struct Migration {
    QString identifier;
    std::function<void(DatabaseConnection&)> steps;
};

namespace migrator {

// The ledger table: one row per applied migration, in the order they were applied.
extern const QString kLedger;

// Runs every migration whose identifier is not yet in the ledger, each in its own write
// transaction with foreign keys suspended and checked at its end. Throws the first failure;
// migrations committed before it stay applied. A history whose ledger names a migration not
// given here (written by a newer version) is refused with Error before anything is written.
void migrate(DatabasePool& pool, const std::vector<Migration>& migrations);
// For a reader that must not migrate: throws Error unless the ledger holds exactly the given
// migrations (a history from a newer version, an older one or no history at all).
void verifyCurrent(DatabasePool& pool, const std::vector<Migration>& migrations);
// Whether applied names a migration not among the given ones: the history was written by a
// newer version, and this one must neither read nor change it.
bool writtenByNewer(const std::vector<QString>& applied, const std::vector<Migration>& migrations);
// The identifiers in the ledger, in the order they were applied.
std::vector<QString> applied(DatabaseConnection& db);

} // namespace migrator
} // namespace varnet
