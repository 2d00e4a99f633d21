#pragma once

#include <QString>

// The private file that keeps the RemoteDesktop portal's restore token between launches. It is
// read at launch, on the main thread: whatever stands at its path (a pipe that never answers,
// a link, a huge file, a folder) must not hold the start up.
namespace varnet::restoreTokenFile {

// A token file larger than this is not one of ours.
constexpr qint64 kMaxBytes = 4096;

// The token, or nothing when the path holds no regular file of at most kMaxBytes (links are
// not followed), or what it holds is not a token. Never waits.
QString read(const QString& path);
// Replaces the file's content with the token (private: 0600 in a 0700 folder).
bool write(const QString& path, const QString& token);

} // namespace varnet::restoreTokenFile
