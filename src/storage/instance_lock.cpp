#include "storage/instance_lock.h"

#include "core/error.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnet {

const QString InstanceLock::kFileName = QStringLiteral("instance.lock");

namespace {

// Enough for a few rounds with another start clearing the same entry at the same time.
constexpr int kAttempts = 8;

QByteArray lockPath(const QString& directory) {
    return QFile::encodeName(QDir(directory).filePath(InstanceLock::kFileName));
}

QString describe(const QByteArray& path, const char* what, int error) {
    return QStringLiteral("The lock file %1 cannot be %2: %3")
        .arg(QFile::decodeName(path), QLatin1String(what), QString::fromLocal8Bit(strerror(error)));
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Clears an entry that stands where the lock file belongs and can never be one: a link (its
// target is left alone), a pipe, a socket or a device, or an empty folder. None of these is
// made by a start, so removing one never takes another start's lock away. A folder with
// anything in it is not ours to empty.
void clearEntry(const QByteArray& path, const struct stat& entry) {
    if (S_ISDIR(entry.st_mode)) {
        if (::rmdir(path.constData()) == 0 || errno == ENOENT)
            return;
        if (errno == ENOTEMPTY || errno == EEXIST)
            throw Error(QStringLiteral("A folder with files in it stands where the lock file %1 "
                                       "belongs; Varnet does not remove it.")
                            .arg(QFile::decodeName(path)));
        throw Error(describe(path, "made", errno));
    }
    if (::unlink(path.constData()) != 0 && errno != ENOENT)
        throw Error(describe(path, "replaced", errno));
}

} // namespace

std::unique_ptr<InstanceLock> InstanceLock::tryAcquire(const QString& directory) {
    const QByteArray path = lockPath(directory);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        struct stat entry {};
        const bool present = ::lstat(path.constData(), &entry) == 0;
        if (present && !S_ISREG(entry.st_mode)) {
            clearEntry(path, entry);
            continue;
        }
        // Close-on-exec: a child the application starts must not keep the history locked.
        // Never through a link, and never waiting on a pipe put there since the look above.
        const int fd =
            ::open(path.constData(),
                   O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
        if (fd < 0) {
            const int error = errno;
            // Something else was put in its place meanwhile: look again.
            if (error == ELOOP || error == EISDIR || error == ENXIO)
                continue;
            // A file of ours that cannot be opened (its permissions changed): made anew.
            // Another start's lock file always opens, so this never removes one.
            if (present && (error == EACCES || error == EPERM)) {
                if (::unlink(path.constData()) != 0 && errno != ENOENT)
                    throw Error(describe(path, "replaced", errno));
                continue;
            }
            throw Error(describe(path, "opened", error));
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            continue;
        }
        int result;
        do {
            result = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return nullptr;
            throw Error(describe(path, "locked", error));
        }
        // A lock on a file that no longer goes by the name locks nothing another start sees.
        struct stat named {};
        if (::lstat(path.constData(), &named) != 0 || !sameFile(named, opened)) {
            ::close(fd);
            continue;
        }
        // The holder's process id, for whoever looks at the folder; the lock itself is the
        // flock.
        const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
        if (::ftruncate(fd, 0) == 0) [[maybe_unused]]
            const auto written = ::write(fd, pid.constData(), size_t(pid.size()));
        return std::unique_ptr<InstanceLock>(new InstanceLock(fd));
    }
    throw Error(QStringLiteral("The lock file %1 cannot be taken: something keeps taking its "
                               "place.")
                    .arg(QFile::decodeName(path)));
}

InstanceLock::~InstanceLock() {
    ::close(m_fd);
}

} // namespace varnet
