#pragma once

#include "storage/blob_digest.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <cstdint>
#include <mutex>

namespace varnet {

// Content-addressed files under root/<hex 0-1>/<hex 2-3>/<hex>: each distinct content once,
// written atomically and never rewritten. Operations run one at a time (an internal lock
// stands in for a serial executor), so two stores of the same content never interleave.
class BlobStore {
public:
    struct SweepResult {
        int64_t removed = 0;
        int64_t bytesFreed = 0;
        bool operator==(const SweepResult&) const = default;
    };

    // Creates root with its missing parents (0700). Throws Error when it cannot.
    explicit BlobStore(const QString& root);
    BlobStore(const BlobStore&) = delete;
    BlobStore& operator=(const BlobStore&) = delete;

    const QString& root() const { return m_root; }
    // The blob's file path; touches no file.
    QString url(const BlobDigest& digest) const;

    // Stores the bytes once and returns their digest. Throws Error on a file-system failure.
    BlobDigest store(const QByteArray& data);
    bool exists(const BlobDigest& digest);
    // The blob's bytes. Throws BlobNotFound when the file is missing, Error when unreadable.
    QByteArray read(const BlobDigest& digest);
    // Removes one blob file when it exists. Throws Error when the removal fails.
    void remove(const BlobDigest& digest);
    // A temporary file of a write this much older is left over from an interrupted one.
    static constexpr int64_t kStaleTemporarySeconds = 10 * 60;

    // Deletes every blob file whose digest is not in live and every stale temporary file
    // (counted among the removed), then the folders left empty. Other hidden files and names
    // that are no digest are left alone. Throws Error on failure.
    SweepResult sweep(const QSet<QString>& live);

private:
    QString m_root;
    std::mutex m_lock;
};

} // namespace varnet
