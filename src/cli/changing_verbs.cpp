// The verbs that act on the running application or change the history.
#include "cli/cli.h"
#include "cli/instance_client.h"
#include "cli/verbs.h"
#include "core/error.h"
#include "storage/blob_store.h"
#include "storage/history_store.h"
#include "storage/instance_lock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace varnet::verbs {

namespace {

using Verb = Command::Verb;
using Status = InstanceClient::Reply::Status;

// How long a change waits for the history's lock or the running application's answer: the
// lock may be held for a moment by another command, or by an application still starting.
constexpr int kWaitMs = 5000;
constexpr int kPollMs = 50;

int report(const InstanceClient::Reply& reply, const QString& what) {
    switch (reply.status) {
    case Status::done:
        return cli::kSuccess;
    case Status::noSuchItem:
        complain(reply.message);
        return cli::kFailure;
    case Status::unreachable:
    case Status::absent:
    case Status::noBus:
        complain(QStringLiteral("cannot %1: %2").arg(what, reply.message));
        return cli::kFailure;
    case Status::refused:
        complain(QStringLiteral("%1 failed: %2").arg(what, reply.message));
        return cli::kFailure;
    }
    return cli::kFailure;
}

QString verbName(Verb verb) {
    switch (verb) {
    case Verb::toggle:
        return QStringLiteral("toggle");
    case Verb::show:
        return QStringLiteral("show");
    case Verb::hide:
        return QStringLiteral("hide");
    case Verb::copy:
        return QStringLiteral("copy");
    case Verb::paste:
        return QStringLiteral("paste");
    case Verb::pin:
        return QStringLiteral("pin");
    case Verb::unpin:
        return QStringLiteral("unpin");
    case Verb::remove:
        return QStringLiteral("delete");
    case Verb::clear:
        return QStringLiteral("clear");
    default:
        return {};
    }
}

// The change through the running application's interface.
InstanceClient::Reply callRunning(const Command& command) {
    const InstanceClient client;
    const qlonglong id = command.itemId.value_or(0);
    switch (command.verb) {
    case Verb::pin:
    case Verb::unpin:
        return client.call(QStringLiteral("Pin"), {id, command.verb == Verb::pin});
    case Verb::remove:
        return client.call(QStringLiteral("Delete"), {id});
    case Verb::clear:
        return client.call(QStringLiteral("Clear"));
    default:
        return {Status::refused, QStringLiteral("not a change")};
    }
}

// Asks until the answer comes from an application that is neither starting nor quitting: one
// in the middle of either answers in a moment, or is gone and says so.
InstanceClient::Reply untilPresent(const std::function<InstanceClient::Reply()>& ask) {
    const QDeadlineTimer deadline(kWaitMs);
    while (true) {
        const InstanceClient::Reply reply = ask();
        if (reply.status != Status::absent || deadline.hasExpired())
            return reply;
        QThread::msleep(kPollMs);
    }
}

// toggle, show or hide through the running application.
InstanceClient::Reply callPanel(const InstanceClient& client, Verb verb) {
    if (verb == Verb::hide)
        return client.call(QStringLiteral("Hide"));
    // As an action of the application, which carries the activation token this command was
    // started with: the compositor gives the panel the focus only with it. Starting the
    // application through its service file is what a key bound to toggle wants.
    const InstanceClient::Reply reply = client.activateAction(verbName(verb));
    if (reply.status != Status::refused && reply.status != Status::absent)
        return reply;
    // An application started before the action existed still answers the plain call.
    return client.call(verb == Verb::toggle ? QStringLiteral("Toggle") : QStringLiteral("Show"));
}

// The change on the history itself; the caller holds the lock.
int changeLocally(const Command& command, const QString& folder) {
    const QDir dir(folder);
    BlobStore blobs(dir.filePath(QStringLiteral("blobs")));
    HistoryStore store(dir.filePath(QStringLiteral("history.sqlite")), blobs);
    if (command.verb == Verb::clear) {
        store.deleteAllSync(false);
        return cli::kSuccess;
    }
    const int64_t id = *command.itemId;
    if (!store.itemSync(id)) {
        complain(QStringLiteral("no item %1").arg(id));
        return cli::kFailure;
    }
    if (command.verb == Verb::remove)
        store.deleteItemSync(id);
    else
        store.setPinnedSync(command.verb == Verb::pin, id);
    return cli::kSuccess;
}

// clear asks first on a terminal; elsewhere it needs --yes.
std::optional<int> confirmClear(const Command& command) {
    if (command.yes)
        return std::nullopt;
    if (!::isatty(STDIN_FILENO)) {
        complain(QStringLiteral("clear deletes every unpinned item; add --yes to confirm"));
        return cli::kUsage;
    }
    std::fputs("Delete every item that is not pinned? [y/N] ", stderr);
    std::fflush(stderr);
    char answer[16] = {};
    if (!std::fgets(answer, sizeof answer, stdin) || (answer[0] != 'y' && answer[0] != 'Y'))
        return cli::kFailure;
    return std::nullopt;
}

} // namespace

int panel(const Command& command) {
    const InstanceClient client;
    return report(untilPresent([&] { return callPanel(client, command.verb); }),
                  verbName(command.verb));
}

int change(const Command& command) {
    const QString what = verbName(command.verb);
    if (command.verb == Verb::copy || command.verb == Verb::paste) {
        // The clipboard belongs to the running application; the bus may start it.
        const QString method =
            command.verb == Verb::copy ? QStringLiteral("Copy") : QStringLiteral("Paste");
        const InstanceClient client;
        return report(
            untilPresent([&] { return client.call(method, {qlonglong(*command.itemId)}, true); }),
            what);
    }
    if (command.verb == Verb::clear) {
        if (const auto refused = confirmClear(command))
            return *refused;
    }
    const QString folder = supportPath();
    if (!QFileInfo(folder).isDir()) {
        // No history yet: nothing to clear, and no item to change.
        if (command.verb == Verb::clear)
            return cli::kSuccess;
        complain(QStringLiteral("no item %1").arg(*command.itemId));
        return cli::kFailure;
    }
    // One writer: the running application when there is one, otherwise this command while it
    // holds the lock.
    InstanceClient::Reply last{Status::unreachable, QStringLiteral("Varnet does not answer")};
    const QDeadlineTimer deadline(kWaitMs);
    while (true) {
        if (const auto lock = InstanceLock::tryAcquire(folder))
            return changeLocally(command, folder);
        last = callRunning(command);
        // An application that is starting or quitting holds the lock without answering yet,
        // or any more: ask again until it answers or lets the lock go.
        const bool retry = last.status == Status::unreachable || last.status == Status::absent;
        if (!retry || deadline.hasExpired())
            break;
        QThread::msleep(kPollMs);
    }
    if (last.status == Status::unreachable || last.status == Status::absent ||
        last.status == Status::noBus)
        last.message =
            QStringLiteral("Varnet holds the history but cannot be reached: %1").arg(last.message);
    return report(last, what);
}

} // namespace varnet::verbs
