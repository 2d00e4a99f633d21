#pragma once

#include <QString>

// Varnet's folders and files are private to the user (folders 0700, files 0600) whatever the
// umask. Modes are changed only on what Varnet reaches directly: a folder the user replaced
// with a symbolic link (to keep the data on another disk, say) is used as it is, and the
// folder it leads to keeps its mode.
namespace varnet::privateFolder {

// Creates the folder and its missing parents (0700); makes an existing folder 0700 unless the
// path ends in a symbolic link. False when the path is no folder and cannot become one.
bool ensure(const QString& path);
// Makes an existing file 0600 unless it is a symbolic link; a missing file is left missing.
void restrictFile(const QString& path);

} // namespace varnet::privateFolder
