#include "platform/linux/restore_token_file.h"

#include "core/logging.h"
#include "core/private_folder.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace varnet::restoreTokenFile {

namespace {

// A token is a UUID; anything longer is not one.
constexpr qsizetype kMaxTokenLength = 64;

// The file's bytes, when it is a regular file of a sane size; the reason otherwise.
std::optional<QByteArray> readRegularFile(const QString& path, const char** reason) {
    const QByteArray name = QFile::encodeName(path);
    // Not blocking: opening a pipe would wait for a writer that never comes.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *reason = errno == ELOOP ? "a link" : "not readable";
        return std::nullopt;
    }
    std::optional<QByteArray> bytes;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        *reason = "not a regular file";
    } else if (status.st_size > kMaxBytes) {
        *reason = "too large";
    } else {
        QByteArray content(kMaxBytes + 1, Qt::Uninitialized);
        qsizetype filled = 0;
        while (filled < content.size()) {
            const ssize_t got =
                ::read(fd, content.data() + filled, size_t(content.size() - filled));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            filled += got;
        }
        // It may have grown since it was looked at.
        if (filled > kMaxBytes)
            *reason = "too large";
        else
            bytes = content.left(filled);
    }
    ::close(fd);
    return bytes;
}

} // namespace

QString read(const QString& path) {
    const char* reason = nullptr;
    const auto bytes = readRegularFile(path, &reason);
    if (!bytes) {
        // A missing file is the usual case before the first grant.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            qCDebug(log::paste, "restore token file %s ignored: %s", qUtf8Printable(path), reason);
        return {};
    }
    const QString token = QString::fromUtf8(*bytes).trimmed();
    if (token.size() > kMaxTokenLength) {
        qCDebug(log::paste, "restore token file %s ignored: it holds no token",
                qUtf8Printable(path));
        return {};
    }
    return token;
}

bool write(const QString& path, const QString& token) {
    if (!privateFolder::ensure(QFileInfo(path).path()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(token.toUtf8() + '\n');
    return file.commit();
}

} // namespace varnet::restoreTokenFile
