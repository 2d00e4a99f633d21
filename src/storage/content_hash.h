#pragma once

#include <QString>
#include <QStringList>

// The identity of a copy: SHA-256 over its sorted "type|digest" lines, each followed by a zero
// byte. Depends only on the set of (type, bytes) pairs; stored files were made this way.
namespace varnet::contentHash {

// types and digests are paired by position.
QString of(const QStringList& types, const QStringList& digests);

} // namespace varnet::contentHash
