/*
 * Wraps OpenSSL's SHA-256 and HMAC-SHA-256 as lower-case hexadecimal, and computes a 64-bit FNV-1a
 * by hand.
 */
#include "reports/crypto_digest.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

namespace varnet::cryptoDigest {

namespace {
QByteArray hex(const unsigned char* bytes, unsigned int length) {
    return QByteArray(reinterpret_cast<const char*>(bytes), int(length)).toHex();
}
} // namespace

QByteArray sha256Hex(const QByteArray& data) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()), digest);
    return hex(digest, SHA256_DIGEST_LENGTH);
}

QByteArray hmacSha256Hex(const QByteArray& key, const QByteArray& message) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // length receives the MAC's actual size, 32 bytes for SHA-256, which hex turns into 64 digits.
    HMAC(EVP_sha256(), key.constData(), int(key.size()),
         reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()), mac,
         &length);
    return hex(mac, length);
}

uint64_t fnv1a64(const QByteArray& data) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char byte : data) {
        // The cast to unsigned char keeps bytes of 0x80 and above from being sign-extended into
        // the upper bits. The multiply wraps modulo 2^64.
        hash ^= uint64_t(static_cast<unsigned char>(byte));
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

} // namespace varnet::cryptoDigest
