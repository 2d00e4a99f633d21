/*
 * Computes and validates the SHA-256 names of stored blobs. hashing produces lower-case hex
 * through OpenSSL and QByteArray::toHex. fromHex lower-cases its input before isValid, so each
 * digest it returns is lower-case, while isValid alone also accepts upper-case digits.
 */
#include "storage/blob_digest.h"

#include <openssl/evp.h>

namespace varnet {

BlobDigest BlobDigest::hashing(const QByteArray& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.constData(), static_cast<size_t>(data.size()), digest, &length, EVP_sha256(),
               nullptr);
    return BlobDigest{QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), static_cast<int>(length)).toHex())};
}

bool BlobDigest::isValid(const QString& text) {
    // The 32 bytes of a SHA-256 digest give 64 hex digits.
    if (text.size() != 64)
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool hex = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!hex)
            return false;
    }
    return true;
}

std::optional<BlobDigest> BlobDigest::fromHex(const QString& text) {
    const QString lowered = text.toLower();
    if (!isValid(lowered))
        return std::nullopt;
    return BlobDigest{lowered};
}

} // namespace varnet
