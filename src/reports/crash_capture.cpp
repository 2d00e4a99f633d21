/*
 * Prepares everything a fatal-signal handler needs in static buffers at install time. On the first
 * fatal signal the handler writes a text record into the pending folder and then lets the signal
 * end the process. The record goes into a ".partial" file through a fixed-buffer writer that
 * formats numbers by hand, and the memory map is copied after it. The file is renamed to ".crash"
 * only once it is complete. Later install() calls refresh only the copied folder and texts.
 */
#include "reports/crash_capture.h"

#include "reports/private_file.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace varnet::crashCapture {

namespace {

constexpr std::array kSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMaxFrames = 64;
// Version and build texts are cut to 127 bytes, leaving room for the closing NUL.
constexpr size_t kTextLength = 128;

// Everything the handler needs is prepared here, so it never allocates.
char g_folder[PATH_MAX];
char g_version[kTextLength];
char g_build[kTextLength];
std::atomic<bool> g_installed{false};
// Set on the first handler entry and never cleared, so at most one record is written per process.
std::atomic<bool> g_handling{false};
// A stack of its own, so that a stack overflow can still be recorded.
alignas(16) char g_alternateStack[64 * 1024];

// A small writer over a fixed buffer, flushed to a file descriptor.
class Out {
public:
    explicit Out(int fd) : m_fd(fd) {}
    ~Out() { flush(); }

    Out& text(const char* s) {
        while (*s)
            put(*s++);
        return *this;
    }
    Out& number(unsigned long long value, unsigned base = 10) {
        char digits[32];
        int count = 0;
        do {
            // Digits come out least significant first and are printed in reverse: 255 in base 16
            // gives "ff", written as "0xff". The base must lie between 2 and 16 to stay inside the
            // digit table.
            digits[count++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value != 0);
        if (base == 16)
            text("0x");
        while (count > 0)
            put(digits[--count]);
        return *this;
    }
    void flush() {
        size_t done = 0;
        while (done < m_used) {
            const ssize_t written = ::write(m_fd, m_buffer + done, m_used - done);
            // After a short write, writing continues where it stopped, and EINTR retries. Any
            // other failure drops the rest of the buffer.
            if (written <= 0 && errno != EINTR)
                break;
            if (written > 0)
                done += size_t(written);
        }
        m_used = 0;
    }

private:
    void put(char c) {
        if (m_used == sizeof m_buffer)
            flush();
        m_buffer[m_used++] = c;
    }

    int m_fd;
    char m_buffer[1024];
    size_t m_used = 0;
};

void copyText(char* target, size_t capacity, const QByteArray& source) {
    // Longer text is cut so that the target always ends in a NUL; capacity must be at least one.
    const size_t length = std::min(capacity - 1, size_t(source.size()));
    std::memcpy(target, source.constData(), length);
    target[length] = '\0';
}

// "<folder>/<pid>-<seconds><suffix>".
void recordPath(char* path, size_t capacity, pid_t pid, time_t seconds, const char* suffix) {
    char digits[64];
    size_t used = 0;
    auto add = [&](const char* s) {
        while (*s && used + 1 < capacity)
            path[used++] = *s++;
    };
    auto addNumber = [&](unsigned long long value) {
        int count = 0;
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0);
        // Characters past the capacity are dropped, so an overlong path is cut, never overrun.
        while (count > 0 && used + 1 < capacity)
            path[used++] = digits[--count];
    };
    add(g_folder);
    add("/");
    addNumber((unsigned long long)pid);
    add("-");
    addNumber((unsigned long long)seconds);
    add(suffix);
    path[used] = '\0';
}

// The memory map tells at the next launch which module each frame address belongs to.
void copyMemoryMap(int fd) {
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0)
        return;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(maps, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        ssize_t done = 0;
        // Partial writes continue and EINTR retries; a failed write ends the copy, leaving a
        // shorter map.
        while (done < got) {
            const ssize_t written = ::write(fd, chunk + done, size_t(got - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                break;
            done += written;
        }
        if (done < got)
            break;
    }
    ::close(maps);
}

void writeRecord(int signal) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const pid_t pid = ::getpid();
    char partial[PATH_MAX + 64];
    char finished[PATH_MAX + 64];
    recordPath(partial, sizeof partial, pid, now.tv_sec, ".partial");
    recordPath(finished, sizeof finished, pid, now.tv_sec, ".crash");

    // A file named ".crash" was written to the end; a crash during writing leaves only the
    // ".partial" file.
    const int fd = ::open(partial, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    void* frames[kMaxFrames];
    const int frameCount = ::backtrace(frames, kMaxFrames);
    {
        Out out(fd);
        out.text("varnet-crash 1\nsignal ").number((unsigned)signal);
        out.text("\ntime ").number((unsigned long long)now.tv_sec);
        out.text(" ").number((unsigned long long)now.tv_nsec);
        out.text("\npid ").number((unsigned long long)pid);
        out.text("\nversion ").text(g_version).text("\nbuild ").text(g_build);
        out.text("\nframes ").number((unsigned)frameCount).text("\n");
        for (int i = 0; i < frameCount; ++i)
            out.number((unsigned long long)(uintptr_t)frames[i], 16).text("\n");
        out.text("maps\n");
    }
    // The writer's scope has closed, flushing its buffer, so the header and frames reach the file
    // before the map, which is copied straight to the descriptor.
    copyMemoryMap(fd);
    ::close(fd);
    ::rename(partial, finished);
}

void handleFatalSignal(int signal, siginfo_t*, void*) {
    const int savedErrno = errno;
    // A second fault while recording, or a fault on another thread, goes straight on to die.
    if (!g_handling.exchange(true))
        writeRecord(signal);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    errno = savedErrno;
    // Delivered again with the default action once this handler returns (a fault also repeats
    // on its own), so the process ends as it would have without us.
    ::raise(signal);
}

} // namespace

bool install(const QString& pendingFolder, const QString& version, const QString& build) {
    if (!privateFile::ensureFolder(pendingFolder))
        return false;
    const QByteArray folder = pendingFolder.toLocal8Bit();
    // Keeps 64 bytes after the folder for the "/pid-seconds.suffix" name that recordPath appends;
    // a longer folder is refused.
    if (size_t(folder.size()) >= sizeof g_folder - 64)
        return false;
    copyText(g_folder, sizeof g_folder, folder);
    copyText(g_version, sizeof g_version, version.toUtf8());
    copyText(g_build, sizeof g_build, build.toUtf8());
    // Only the first call installs; later calls have already refreshed the copies above.
    if (g_installed.exchange(true))
        return true;

    // The first backtrace() loads the unwinder, which allocates: do it now, not in the handler.
    void* warmUp[2];
    ::backtrace(warmUp, 2);

    stack_t stack{};
    stack.ss_sp = g_alternateStack;
    stack.ss_size = sizeof g_alternateStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = handleFatalSignal;
    sigemptyset(&action.sa_mask);
    // With an empty sa_mask and no SA_NODEFER, the caught signal stays blocked while the handler
    // runs, so the raised signal waits until the handler returns.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
    return true;
}

} // namespace varnet::crashCapture
