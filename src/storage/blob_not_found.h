#pragma once

#include "core/error.h"
#include "storage/blob_digest.h"

namespace varnet {

// A representation's blob file is missing while an item's payload is read.
class BlobNotFound : public Error {
public:
    explicit BlobNotFound(const BlobDigest& digest)
        : Error(QStringLiteral("The stored data %1 is missing.").arg(digest.hex)),
          m_digest(digest) {}

    const BlobDigest& digest() const { return m_digest; }

private:
    BlobDigest m_digest;
};

} // namespace varnet
