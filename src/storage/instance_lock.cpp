#include "storage/instance_lock.h"

#include "core/error.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace varnet {

const QString InstanceLock::kFileName = QStringLiteral("instance.lock");

namespace {

QByteArray lockPath(const QString& directory) {
    return QFile::encodeName(QDir(directory).filePath(InstanceLock::kFileName));
}

} // namespace

std::unique_ptr<InstanceLock> InstanceLock::tryAcquire(const QString& directory) {
    const QByteArray path = lockPath(directory);
    // Close-on-exec: a child the application starts must not keep the history locked.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw Error(QStringLiteral("The lock file %1 cannot be opened: %2")
                        .arg(QFile::decodeName(path), QString::fromLocal8Bit(strerror(errno))));
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return nullptr;
        throw Error(QStringLiteral("The lock file %1 cannot be locked: %2")
                        .arg(QFile::decodeName(path), QString::fromLocal8Bit(strerror(error))));
    }
    // The holder's process id, for whoever looks at the folder; the lock itself is the flock.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0) [[maybe_unused]]
        const auto written = ::write(fd, pid.constData(), size_t(pid.size()));
    return std::unique_ptr<InstanceLock>(new InstanceLock(fd));
}

InstanceLock::~InstanceLock() {
    ::close(m_fd);
}

} // namespace varnet
