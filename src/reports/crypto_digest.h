#pragma once

#include <QByteArray>
#include <cstdint>

// Digests of the report package, as lower-case hexadecimal text.
namespace varnet::cryptoDigest {

// SHA-256 of the bytes: 64 hexadecimal digits.
QByteArray sha256Hex(const QByteArray& data);
// HMAC-SHA-256 of the message keyed with the key: 64 hexadecimal digits.
QByteArray hmacSha256Hex(const QByteArray& key, const QByteArray& message);
// 64-bit FNV-1a (standard offset basis and prime), bytes taken in order.
uint64_t fnv1a64(const QByteArray& data);

} // namespace varnet::cryptoDigest
