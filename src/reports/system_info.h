#pragma once

#include <QByteArray>
#include <QString>

// What a report says about the machine: the operating system's name, version and build, and
// the hardware model.
namespace varnet::systemInfo {

struct OsRelease {
    QString name;      // NAME=
    QString versionId; // VERSION_ID=
};

// Reads NAME and VERSION_ID from os-release text, unquoting their values.
OsRelease parseOsRelease(const QByteArray& text);
// "<name> <major>.<minor>[.<patch>][ (<build>)]": the patch only when at least 1, the build in
// parentheses only when there is one.
QString formatOsVersion(const QString& name, const QString& versionId, const QString& build);
// The running system: /etc/os-release (else /usr/lib/os-release) and the kernel release.
QString osVersion();
// The DMI product name, else the machine name from uname; invalid UTF-8 is replaced.
QString model();

} // namespace varnet::systemInfo
