/*
 * Creates folders with mode 0700, creating missing parents first, then tightens the mode of
 * existing folders and files through a descriptor opened without following a final link. The fstat
 * check and the fchmod change therefore act on the same object. A failed fchmod is not reported,
 * and ensure still returns true.
 */
#include "core/private_folder.h"

#include "core/logging.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnet::privateFolder {

namespace {

bool isFolder(const QByteArray& path) {
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// On ENOENT it creates the parent and retries. For any other failure, such as EEXIST, it succeeds
// only if the path is now a folder. stat follows links, so a link to a folder counts as one. A
// parent equal to its path, as with "/", ends the recursion.
bool create(const QString& path) {
    const QByteArray local = QFile::encodeName(path);
    if (::mkdir(local.constData(), 0700) == 0)
        return true;
    if (errno == ENOENT) {
        const QString parent = QFileInfo(path).path();
        if (parent != path && create(parent) && ::mkdir(local.constData(), 0700) == 0)
            return true;
    }
    return isFolder(local);
}

} // namespace

bool ensure(const QString& path) {
    if (!create(path))
        return false;
    const QByteArray local = QFile::encodeName(path);
    // Opened without following a final link: the mode is changed on this very folder.
    const int fd = ::open(local.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A final link fails with ELOOP, or ENOTDIR as it is no directory itself.
        if ((errno == ELOOP || errno == ENOTDIR) && isFolder(local)) {
            qCInfo(log::app, "%s is a symbolic link; the folder it leads to is used as it is",
                   local.constData());
            return true;
        }
        return false;
    }
    struct stat info {};
    // The mask covers permission and special bits, so a setgid folder (02700) is reset to 0700.
    if (::fstat(fd, &info) == 0 && (info.st_mode & 07777) != 0700)
        ::fchmod(fd, 0700);
    ::close(fd);
    return true;
}

void restrictFile(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 07777) != 0600)
        ::fchmod(fd, 0600);
    ::close(fd);
}

} // namespace varnet::privateFolder
