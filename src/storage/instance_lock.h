#pragma once

#include <QString>
#include <memory>

namespace varnet {

// An exclusive advisory lock (flock) on a file inside the history folder, held for the life of
// the object. The kernel releases it when the process ends however it ends, so a crashed holder
// never leaves a lock that blocks the next start. One writer per history: the running
// application holds it, and a command-line change without a running application takes it.
class InstanceLock {
public:
    // The lock file's name inside the folder.
    static const QString kFileName;

    // Takes the lock on the folder when no other process holds it; nothing when one does.
    // What stands in the lock file's place and cannot be one (a link, a pipe, an empty
    // folder, a file that cannot be opened) is replaced first. Throws Error when the lock
    // cannot be had: no folder, a folder with files in its place, a removal that fails. Never
    // returns a lock that is not one.
    static std::unique_ptr<InstanceLock> tryAcquire(const QString& directory);

    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

private:
    explicit InstanceLock(int fd) : m_fd(fd) {}

    int m_fd;
};

} // namespace varnet
