#include "app/second_start.h"

#include "cli/instance_client.h"
#include "core/error.h"
#include "storage/app_paths.h"
#include "storage/instance_lock.h"

#include <QDeadlineTimer>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace varnet::secondStart {

namespace {

// A holder that is still starting takes its bus name only once its services exist.
constexpr int kWaitMs = 10000;
constexpr int kPollMs = 100;

// A lock that cannot be had now is not free: this start never runs without it.
bool lockIsFree(const QString& folder) {
    try {
        return InstanceLock::tryAcquire(folder) != nullptr;
    } catch (const Error&) {
        return false;
    }
}

} // namespace

int handOver(char** argv) {
    using Status = InstanceClient::Reply::Status;
    const InstanceClient client;
    const QString folder = appPaths::supportDirectory();
    const QDeadlineTimer deadline(kWaitMs);
    InstanceClient::Reply reply;
    while (true) {
        reply = client.activate();
        if (reply.ok())
            return 0;
        if (reply.status == Status::noBus || deadline.hasExpired())
            break;
        if (lockIsFree(folder)) {
            // Free again: start over as the application (the lock is taken anew there).
            ::execv("/proc/self/exe", argv);
            std::fprintf(stderr, "varnet: cannot start again: %s\n", std::strerror(errno));
            return 1;
        }
        QThread::msleep(kPollMs);
    }
    std::fprintf(stderr,
                 "varnet: Varnet is already running for this history but cannot be reached: %s\n",
                 qUtf8Printable(reply.message));
    return 1;
}

} // namespace varnet::secondStart
