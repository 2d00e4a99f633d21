#include "cli/output.h"

#include "core/error.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace varnet {

namespace {
constexpr qsizetype kBufferSize = 64 * 1024;
}

Output::Output(int fd) : m_fd(fd) {
    // A closed pipe shows as EPIPE from write(), not as a signal that ends the process.
    std::signal(SIGPIPE, SIG_IGN);
}

Output::~Output() {
    try {
        flush();
    } catch (...) {
        // Whatever could not be written at the end has nowhere left to go.
    }
}

void Output::write(const QByteArray& bytes) {
    m_buffer.append(bytes);
    if (m_buffer.size() >= kBufferSize)
        flush();
}

void Output::flush() {
    qsizetype done = 0;
    while (done < m_buffer.size()) {
        const ssize_t n =
            ::write(m_fd, m_buffer.constData() + done, size_t(m_buffer.size() - done));
        if (n >= 0) {
            done += n;
            continue;
        }
        if (errno == EINTR)
            continue;
        m_buffer.clear();
        if (errno == EPIPE)
            throw Closed{};
        throw Error(QStringLiteral("cannot write the output: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    m_buffer.clear();
}

} // namespace varnet
