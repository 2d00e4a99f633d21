/*
 * Renames the former edition's support folder to the current identifier's folder inside the
 * application-support base, and copies chosen preference keys from a former settings store into
 * the current one. Both steps leave whatever already exists at the destination untouched, and they
 * report failure through the log rather than by throwing.
 */
#include "storage/legacy_migration.h"

#include "core/app_identity.h"
#include "core/logging.h"

#include <QDir>
#include <filesystem>
#include <system_error>

#include "storage/app_paths.h"

namespace varnet::legacyMigration {

void moveSupportDirectory() {
    const QString base = appPaths::applicationSupportBase();
    if (base.isEmpty())
        return;
    moveSupportDirectory(base);
}

void moveSupportDirectory(const QString& base) {
    namespace fs = std::filesystem;
    const fs::path oldPath = fs::path(QDir(base).filePath(kFormerBundleIdentifier).toStdString());
    const fs::path newPath = fs::path(QDir(base).filePath(kBundleIdentifier).toStdString());
    std::error_code ec;
    // symlink_status is used so that a link named like the former folder counts as present and is
    // itself moved, not followed; an error while looking counts as absent.
    const bool oldExists =
        fs::symlink_status(oldPath, ec).type() != fs::file_type::not_found && !ec;
    const bool newExists = fs::symlink_status(newPath, ec).type() != fs::file_type::not_found;
    // When there is nothing to move, or the current folder already exists, the former folder stays
    // where it is.
    if (!oldExists || newExists)
        return;
    fs::rename(oldPath, newPath, ec);
    if (ec) {
        qCCritical(log::migration, "history migration failed: %s", ec.message().c_str());
        return;
    }
    qCInfo(log::migration, "moved history from %s", oldPath.c_str());
}

void copySettings(QSettings* from, QSettings& to) {
    if (!from)
        return;
    for (const char* key : kCopiedKeys) {
        const QString name = QString::fromLatin1(key);
        // A key the destination already holds is kept, so running this again never overwrites a
        // preference changed since.
        if (to.contains(name) || !from->contains(name))
            continue;
        to.setValue(name, from->value(name));
    }
    to.sync();
}

} // namespace varnet::legacyMigration
