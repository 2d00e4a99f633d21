/*
 * Builds the report configuration from the bundle information: the endpoint, application id and
 * signing key used for sending, and the name, version and build written into reports. It also
 * supplies the reports data folder and host details.
 */
#include "reports/config.h"

#include "reports/private_file.h"
#include "reports/system_info.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace varnet {

namespace {
// Unlike QHash::value, this keeps an empty value that is present; only a missing key falls back,
// so "version=" gives "" rather than "?".
QString valueOr(const bundleInfo::Values& values, const QString& key, const QString& fallback) {
    const auto found = values.constFind(key);
    return found == values.constEnd() ? fallback : *found;
}
} // namespace

Config Config::fromBundleInfo(const bundleInfo::Values& values) {
    Config config;
    const QString url = values.value(QStringLiteral("reportURL"));
    if (!url.isEmpty()) {
        // Strict parsing plus the scheme check leave url unset for text such as "host/path", which
        // has no scheme; isComplete() is then false.
        const QUrl parsed(url, QUrl::StrictMode);
        if (parsed.isValid() && !parsed.scheme().isEmpty())
            config.url = parsed;
    }
    config.app = values.value(QStringLiteral("reportApp"));
    config.key = values.value(QStringLiteral("reportKey"));
    const QString processName =
        QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
    config.appName = valueOr(values, QStringLiteral("name"), processName);
    config.version = valueOr(values, QStringLiteral("version"), QStringLiteral("?"));
    config.build = valueOr(values, QStringLiteral("build"), QStringLiteral("?"));
    return config;
}

Config Config::load() {
    return fromBundleInfo(bundleInfo::load());
}

bool Config::isComplete() const {
    return url.has_value() && !app.isEmpty() && !key.isEmpty();
}

QString Config::folder() {
    QString identifier = bundleInfo::load().value(QStringLiteral("identifier"));
    // The identifier names a folder: anything that could step outside the data home is refused.
    if (identifier.isEmpty() || identifier.contains(u'/') || identifier.startsWith(u'.'))
        identifier = QStringLiteral("app");
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = QDir(base).filePath(identifier + QStringLiteral("/Reports"));
    privateFile::ensureFolder(folder);
    return folder;
}

QString Config::osVersion() {
    return systemInfo::osVersion();
}

QString Config::model() {
    return systemInfo::model();
}

} // namespace varnet
