/*
 * Stores blobs as files named by their SHA-256 under root/<first two hex>/<next two hex>/<digest>,
 * so equal content is kept once. store hashes the data, writes a new 0600 file under a hidden
 * ".tmp-" name and renames it into place. read, exists and remove resolve the same path through
 * url. sweep deletes digest files outside the live set and stale temporary files, then removes
 * folders left empty. One mutex serialises these calls within the process; between processes the
 * code depends on rename and existence checks.
 */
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
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace varnet {

namespace {

// errno is read at call time, so callers build the message before another system call such as
// close can change it.
QString systemError(const QString& what, const QString& path) {
    return QStringLiteral("%1 %2: %3")
        .arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

// Creates the folder and its missing parents, each private to the user. The common case (the
// folder or at least its parent exists) costs one or two system calls.
void makeFolders(const QString& path) {
    // mkdir is tried first. ENOENT means a parent is missing, so parents are created recursively
    // and mkdir is tried again. With only root existing, root/ab/12 takes a failed mkdir, a mkdir
    // of root/ab, then a successful retry.
    const QByteArray local = QFile::encodeName(path);
    if (::mkdir(local.constData(), 0700) == 0)
        return;
    if (errno == ENOENT) {
        const QString parent = QFileInfo(path).path();
        // A path equals its parent only at "/" or ".", which ends the recursion.
        if (parent != path) {
            makeFolders(parent);
            if (::mkdir(local.constData(), 0700) == 0)
                return;
        }
    }
    // Something that exists but is not a folder is reported as ENOTDIR rather than accepted.
    if (errno == EEXIST) {
        struct stat info {};
        if (::stat(local.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            return;
        errno = ENOTDIR;
    }
    throw Error(systemError(QStringLiteral("Cannot create the folder"), path));
}

void writeNewFile(const QString& path, const QByteArray& data) {
    const QByteArray local = QFile::encodeName(path);
    // O_EXCL refuses to reuse an existing file, and mode 0600 keeps the blob private.
    const int fd = ::open(local.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Error(systemError(QStringLiteral("Cannot write"), path));
    const char* cursor = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, cursor, static_cast<size_t>(left));
        // Interrupted writes are retried; a zero-byte write counts as a failure so the loop cannot
        // spin.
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
    // close can report deferred write errors, so its result is checked.
    if (::close(fd) != 0)
        throw Error(systemError(QStringLiteral("Cannot write"), path));
}

bool fileExists(const QString& path) {
    struct stat info {};
    // Any successful stat counts, whatever the file type.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

struct Entry {
    QByteArray name;
    bool isFolder = false;
    bool isHidden() const { return name.startsWith('.'); }
};

// Every entry of the folder, hidden ones included, in listing order.
std::vector<Entry> list(const QByteArray& folder) {
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        throw Error(
            systemError(QStringLiteral("Cannot list the folder"), QFile::decodeName(folder)));
    std::vector<Entry> entries;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        // When the file system gives no type, lstat decides, so a symbolic link to a folder is not
        // treated as a folder.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            isFolder =
                ::lstat((folder + '/' + name).constData(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        entries.push_back({name, isFolder});
    }
    ::closedir(dir);
    return entries;
}

void removeFolder(const QByteArray& folder) {
    if (::rmdir(folder.constData()) != 0)
        throw Error(
            systemError(QStringLiteral("Cannot remove the folder"), QFile::decodeName(folder)));
}

} // namespace

BlobStore::BlobStore(const QString& root) : m_root(QDir::cleanPath(root)) {
    // cleanPath removes duplicate and trailing separators, so url and sweep build paths in one
    // form.
    makeFolders(m_root);
}

QString BlobStore::url(const BlobDigest& digest) const {
    // For example, a digest "ab12cd…" becomes root/ab/12/ab12cd….
    return QStringLiteral("%1/%2/%3/%4")
        .arg(m_root, digest.hex.left(2), digest.hex.mid(2, 2), digest.hex);
}

BlobDigest BlobStore::store(const QByteArray& data) {
    std::lock_guard lock(m_lock);
    const BlobDigest digest = BlobDigest::hashing(data);
    const QString target = url(digest);
    // An existing file is trusted: the same name means the same bytes.
    if (fileExists(target))
        return digest;
    const QString folder = QFileInfo(target).path();
    makeFolders(folder);
    // A hidden name with a random UUID keeps concurrent writers apart and lets sweep recognise
    // leftovers.
    const QString temp = folder + QStringLiteral("/.tmp-") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // A partly written temporary file is deleted before the error is passed on.
    try {
        writeNewFile(temp, data);
    } catch (const Error&) {
        ::unlink(QFile::encodeName(temp).constData());
        throw;
    }
    // rename replaces the target in one step, so readers never see a partly written blob.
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
    // Checked first so a missing blob raises BlobNotFound, which callers can tell apart from other
    // read errors.
    if (!fileExists(path))
        throw BlobNotFound(digest);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    // readAll reports failure only through error(), so that is checked after the read.
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return bytes;
}

void BlobStore::remove(const BlobDigest& digest) {
    std::lock_guard lock(m_lock);
    const QString path = url(digest);
    // A blob that is already gone counts as removed.
    if (fileExists(path) && ::unlink(QFile::encodeName(path).constData()) != 0)
        throw Error(systemError(QStringLiteral("Cannot remove"), path));
}

BlobStore::SweepResult BlobStore::sweep(const QSet<QString>& live) {
    std::lock_guard lock(m_lock);
    SweepResult result;
    // One pass over root/<2>/<2>/: unreferenced digest files and stale temporary files go, then
    // every shard folder left empty and every first-level folder left empty. Other hidden
    // entries and temporary files of writes that may still be going on stay and keep their
    // folder alive.
    const QByteArray root = QFile::encodeName(m_root);
    for (const Entry& first : list(root)) {
        if (!first.isFolder || first.isHidden())
            continue;
        const QByteArray firstPath = root + '/' + first.name;
        const std::vector<Entry> shards = list(firstPath);
        // The counters start at the number of entries of every kind and drop only when something
        // is deleted. A folder therefore goes only when nothing is left in it: a shard with 3
        // files, 2 unreferenced, ends with shardLeft 1 and stays.
        size_t firstLeft = shards.size();
        for (const Entry& second : shards) {
            if (!second.isFolder || second.isHidden())
                continue;
            const QByteArray shardPath = firstPath + '/' + second.name;
            const std::vector<Entry> files = list(shardPath);
            size_t shardLeft = files.size();
            for (const Entry& file : files) {
                // Compared lower-cased, so live must hold lower-case digests, as hashing and
                // fromHex produce.
                const QString name = QString::fromLatin1(file.name).toLower();
                const QByteArray path = shardPath + '/' + file.name;
                struct stat info {};
                // A temporary file goes only when it is a regular file at least
                // kStaleTemporarySeconds old. Folders, other hidden entries, names that are not
                // digests, and live digests are all kept and count toward their folder.
                if (file.isHidden() && !file.isFolder && file.name.startsWith(".tmp-")) {
                    // A write cut short by a kill never finishes; one in progress keeps its
                    // modification time fresh.
                    if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
                        std::time(nullptr) - info.st_mtime < kStaleTemporarySeconds)
                        continue;
                } else if (file.isFolder || file.isHidden() || !BlobDigest::isValid(name) ||
                           live.contains(name)) {
                    continue;
                } else if (::lstat(path.constData(), &info) != 0) {
                    // If lstat fails, the file is still removed but adds no bytes to the total.
                    info.st_size = 0;
                }
                const int64_t size = info.st_size;
                // The first failing unlink aborts the sweep with Error. Files already deleted stay
                // deleted, and the counts gathered so far are not returned.
                if (::unlink(path.constData()) != 0)
                    throw Error(
                        systemError(QStringLiteral("Cannot remove"), QFile::decodeName(path)));
                ++result.removed;
                result.bytesFreed += size;
                --shardLeft;
            }
            if (shardLeft == 0) {
                // A failing rmdir throws and stops the sweep.
                removeFolder(shardPath);
                --firstLeft;
            }
        }
        if (firstLeft == 0)
            removeFolder(firstPath);
    }
    // Logs only when something was removed.
    if (result.removed > 0)
        qCInfo(log::blobs, "swept %ld blob(s), freed %ld bytes", long(result.removed),
               long(result.bytesFreed));
    return result;
}

} // namespace varnet
