/*
 * Resolves the XDG locations for stored data and preferences. supportDirectory derives the data
 * folder from applicationSupportBase and creates it through privateFolder::ensure. It throws Error
 * when the base is unknown or creation fails. settingsFile only builds a path and creates nothing.
 */
#include "storage/app_paths.h"

#include "core/app_identity.h"
#include "core/error.h"
#include "core/private_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace varnet::appPaths {

QString applicationSupportBase() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString supportDirectory() {
    const QString base = applicationSupportBase();
    // An empty base would make QDir resolve the folder relative to the working directory.
    if (base.isEmpty())
        throw Error(QStringLiteral("The application-support folder could not be found."));
    const QString dir = QDir(base).filePath(kBundleIdentifier);
    // History is private to the user.
    if (!privateFolder::ensure(dir))
        throw Error(QStringLiteral("The folder “%1” could not be created.").arg(dir));
    return dir;
}

QString settingsFile(const QString& identifier) {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(identifier + QStringLiteral("/settings.ini"));
}

} // namespace varnet::appPaths
