#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace varnet {

// The name of a blob: the lower-case hexadecimal SHA-256 of its bytes (64 characters).
struct BlobDigest {
    QString hex;

    // SHA-256 over the bytes.
    static BlobDigest hashing(const QByteArray& data);
    // Lower-cases the text; nothing unless it is exactly 64 hexadecimal digits.
    static std::optional<BlobDigest> fromHex(const QString& text);
    static bool isValid(const QString& text);

    bool operator==(const BlobDigest&) const = default;
};

inline size_t qHash(const BlobDigest& digest, size_t seed = 0) {
    return qHash(digest.hex, seed);
}

} // namespace varnet
