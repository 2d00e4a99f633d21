#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Files of the report package are private to the user: folders 0700, files 0600, written to a
// temporary name and moved into place.
namespace varnet::privateFile {

// Creates the folder with its intermediate folders (0700) when missing and makes it 0700, unless
// the path ends in a symbolic link: that folder is used as it is. False when it is no folder.
bool ensureFolder(const QString& path);
// Writes the bytes atomically as a 0600 file; false on any failure (nothing half-written).
bool write(const QString& path, const QByteArray& data);
// The file's bytes, or nothing when it cannot be read.
std::optional<QByteArray> read(const QString& path);

} // namespace varnet::privateFile
