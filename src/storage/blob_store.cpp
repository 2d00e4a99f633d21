#include "storage/blob_store.h"

#include "core/error.h"
#include "core/logging.h"
#include "storage/blob_not_found.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnet {

namespace {

QString systemError(const QString& what, const QString& path) {
    return QStringLiteral("%1 %2: %3")
        .arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

// Creates the folder and its missing parents, each private to the user.
void makeFolders(const QString& path) {
    QString partial;
    for (const QString& part : path.split(QLatin1Char('/'))) {
        partial += part + QLatin1Char('/');
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        const QByteArray local = QFile::encodeName(partial);
        if (::mkdir(local.constData(), 0700) == 0 || errno == EEXIST) {
            struct stat info {};
            if (::stat(local.constData(), &info) == 0 && S_ISDIR(info.st_mode))
                continue;
            errno = ENOTDIR;
        }
        throw Error(systemError(QStringLiteral("Cannot create the folder"), partial));
    }
}

void writeNewFile(const QString& path, const QByteArray& data) {
    const QByteArray local = QFile::encodeName(path);
    const int fd = ::open(local.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Error(systemError(QStringLiteral("Cannot write"), path));
    const char* cursor = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, cursor, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const QString message = systemError(QStringLiteral("Cannot write"), path);
            ::close(fd);
            throw Error(message);
        }
        cursor += written;
        left -= written;
    }
    if (::close(fd) != 0)
        throw Error(systemError(QStringLiteral("Cannot write"), path));
}

bool fileExists(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

// Sub-folders in listing order; hidden entries and anything that is not a folder are skipped.
QStringList directories(const QString& folder) {
    QDir dir(folder);
    if (!dir.exists())
        throw Error(QStringLiteral("Cannot list the folder %1.").arg(folder));
    QStringList result;
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort))
        result.append(entry.filePath());
    return result;
}

bool isEmpty(const QString& folder) {
    QDir dir(folder);
    if (!dir.exists())
        throw Error(QStringLiteral("Cannot list the folder %1.").arg(folder));
    return dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void removeFolder(const QString& folder) {
    if (::rmdir(QFile::encodeName(folder).constData()) != 0)
        throw Error(systemError(QStringLiteral("Cannot remove the folder"), folder));
}

} // namespace

BlobStore::BlobStore(const QString& root) : m_root(QDir::cleanPath(root)) {
    makeFolders(m_root);
}

QString BlobStore::url(const BlobDigest& digest) const {
    return QStringLiteral("%1/%2/%3/%4")
        .arg(m_root, digest.hex.left(2), digest.hex.mid(2, 2), digest.hex);
}

BlobDigest BlobStore::store(const QByteArray& data) {
    std::lock_guard lock(m_lock);
    return storeLocked(data);
}

BlobDigest BlobStore::storeLocked(const QByteArray& data) {
    const BlobDigest digest = BlobDigest::hashing(data);
    const QString target = url(digest);
    // An existing file is trusted: the same name means the same bytes.
    if (fileExists(target))
        return digest;
    const QString folder = QFileInfo(target).path();
    makeFolders(folder);
    const QString temp = folder + QStringLiteral("/.tmp-") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    try {
        writeNewFile(temp, data);
    } catch (const Error&) {
        ::unlink(QFile::encodeName(temp).constData());
        throw;
    }
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        const QString message = systemError(QStringLiteral("Cannot move into place"), target);
        ::unlink(QFile::encodeName(temp).constData());
        // Another process may have stored the same content first.
        if (fileExists(target))
            return digest;
        throw Error(message);
    }
    return digest;
}

bool BlobStore::exists(const BlobDigest& digest) {
    std::lock_guard lock(m_lock);
    return fileExists(url(digest));
}

QByteArray BlobStore::read(const BlobDigest& digest) {
    std::lock_guard lock(m_lock);
    const QString path = url(digest);
    if (!fileExists(path))
        throw BlobNotFound(digest);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return bytes;
}

void BlobStore::remove(const BlobDigest& digest) {
    std::lock_guard lock(m_lock);
    const QString path = url(digest);
    if (fileExists(path) && ::unlink(QFile::encodeName(path).constData()) != 0)
        throw Error(systemError(QStringLiteral("Cannot remove"), path));
}

BlobStore::SweepResult BlobStore::sweep(const QSet<QString>& live) {
    std::lock_guard lock(m_lock);
    SweepResult result;
    for (const QString& shard : shardDirectories()) {
        QDir dir(shard);
        if (!dir.exists())
            throw Error(QStringLiteral("Cannot list the folder %1.").arg(shard));
        // Hidden files (among them unfinished ".tmp-" writes) are never listed, so never swept.
        const QFileInfoList entries =
            dir.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QFileInfo& entry : entries) {
            const QString name = entry.fileName().toLower();
            if (!BlobDigest::isValid(name) || live.contains(name))
                continue;
            const int64_t size = entry.isFile() ? entry.size() : 0;
            if (::unlink(QFile::encodeName(entry.filePath()).constData()) != 0)
                throw Error(systemError(QStringLiteral("Cannot remove"), entry.filePath()));
            ++result.removed;
            result.bytesFreed += size;
        }
    }
    pruneEmptyDirectories();
    if (result.removed > 0)
        qCInfo(log::blobs, "swept %ld blob(s), freed %ld bytes", long(result.removed),
               long(result.bytesFreed));
    return result;
}

QStringList BlobStore::shardDirectories() const {
    if (!fileExists(m_root))
        return {};
    QStringList shards;
    for (const QString& first : directories(m_root))
        shards += directories(first);
    return shards;
}

void BlobStore::pruneEmptyDirectories() const {
    for (const QString& first : directories(m_root)) {
        for (const QString& second : directories(first))
            if (isEmpty(second))
                removeFolder(second);
        if (isEmpty(first))
            removeFolder(first);
    }
}

} // namespace varnet
