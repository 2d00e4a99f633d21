/*
 * Builds a copy's identity by pairing each type with the digest at the same position and sorting
 * the "type|digest" lines by code point. Each line is fed as UTF-8, followed by a zero byte, into
 * one SHA-256, whose result is returned as lowercase hex.
 */
#include "storage/content_hash.h"

#include <algorithm>
#include <openssl/evp.h>
#include <vector>

namespace varnet::contentHash {

QString of(const QStringList& types, const QStringList& digests) {
    std::vector<QString> lines;
    // Trailing entries of the longer list have no partner and are ignored.
    const qsizetype count = std::min(types.size(), digests.size());
    for (qsizetype i = 0; i < count; ++i)
        lines.push_back(types[i] + QLatin1Char('|') + digests[i]);
    // Code-point order: compare the UTF-32 sequences, which QString's UTF-16 order does not
    // always match.
    std::sort(lines.begin(), lines.end(), [](const QString& a, const QString& b) {
        const auto left = a.toUcs4();
        const auto right = b.toUcs4();
        return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
    });
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    // The byte after each line keeps line boundaries in the hash: lines "ab","c" give "ab\0c\0"
    // and "a","bc" give "a\0bc\0", which differ.
    const char zero = 0;
    for (const QString& line : lines) {
        const QByteArray utf8 = line.toUtf8();
        EVP_DigestUpdate(context, utf8.constData(), static_cast<size_t>(utf8.size()));
        EVP_DigestUpdate(context, &zero, 1);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), static_cast<int>(length)).toHex());
}

} // namespace varnet::contentHash
