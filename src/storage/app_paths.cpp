#include "storage/app_paths.h"

#include "core/app_identity.h"
#include "core/error.h"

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
    if (base.isEmpty())
        throw Error(QStringLiteral("The application-support folder could not be found."));
    const QString dir = QDir(base).filePath(kBundleIdentifier);
    if (!QDir().mkpath(dir) || !QFileInfo(dir).isDir())
        throw Error(QStringLiteral("The folder “%1” could not be created.").arg(dir));
    // History is private to the user.
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

QString settingsFile(const QString& identifier) {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(identifier + QStringLiteral("/settings.ini"));
}

} // namespace varnet::appPaths
