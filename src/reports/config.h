#pragma once

#include "reports/bundle_info.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace varnet {

// Where reports go, how they are signed and how the host names itself in them; read from the
// bundle information. The signing key is never logged or shown.
struct Config {
    std::optional<QUrl> url;
    QString app;
    QString key;
    QString appName;
    QString version;
    QString build;

    // From bundle information values: reportURL, reportApp, reportKey, name, version, build.
    static Config fromBundleInfo(const bundleInfo::Values& values);
    // From the bundle information file in use (see bundleInfo::locate()).
    static Config load();

    // An endpoint, an application identifier and a signing key are all there.
    bool isComplete() const;

    // The package's data folder: <data home>/<bundle identifier or "app">/Reports, created (0700)
    // on every read; a failure to create it is ignored.
    static QString folder();
    // For example "Debian GNU/Linux 12.0 (6.1.0-18-amd64)".
    static QString osVersion();
    // The hardware model.
    static QString model();
};

} // namespace varnet
