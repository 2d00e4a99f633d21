#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// The host's bundle information: a small INI file installed beside the executable
// (../share/varnet/info.ini) or named by the VARNET_INFO environment variable. Only the
// [bundle] section is read; values are taken verbatim as text.
namespace varnet::bundleInfo {

using Values = QHash<QString, QString>;

// The path of the bundle information file in use; it need not exist.
QString locate();
// The key/value pairs of the [bundle] section. Lines that are not "key=value" are skipped.
Values parse(const QByteArray& text);
// The parsed file found by locate(), or nothing when it cannot be read.
Values load();

} // namespace varnet::bundleInfo
