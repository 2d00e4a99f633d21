// pause and resume: whether copies are recorded.
#include "cli/cli.h"
#include "cli/instance_client.h"
#include "cli/verbs.h"
#include "core/app_identity.h"
#include "settings/settings.h"
#include "storage/app_paths.h"
#include "storage/instance_lock.h"

#include <QFileInfo>
#include <QSettings>
#include <memory>

namespace varnet::verbs {

int recording(const Command& command) {
    using Status = InstanceClient::Reply::Status;
    const bool pause = command.verb == Command::Verb::pause;
    const QString what = pause ? QStringLiteral("pause") : QStringLiteral("resume");
    // The running application changes its setting and its monitor at once; never started here.
    const InstanceClient::Reply reply =
        InstanceClient().call(pause ? QStringLiteral("Pause") : QStringLiteral("Resume"));
    if (reply.status == Status::done)
        return cli::kSuccess;
    if (reply.status == Status::refused) {
        complain(QStringLiteral("%1 failed: %2").arg(what, reply.message));
        return cli::kFailure;
    }
    // Nothing answers. An application that holds the history runs where this command cannot
    // reach it, and would not see the file change: say so rather than write it.
    const QString folder = supportPath();
    std::unique_ptr<InstanceLock> lock;
    if (QFileInfo(folder).isDir()) {
        lock = InstanceLock::tryAcquire(folder);
        if (!lock) {
            complain(QStringLiteral("cannot %1: Varnet holds the history but cannot be reached: %2")
                         .arg(what, reply.message));
            return cli::kFailure;
        }
    }
    // For the next start, which reads it before it looks at the clipboard.
    Settings settings(std::make_unique<QSettings>(appPaths::settingsFile(kBundleIdentifier),
                                                  QSettings::IniFormat),
                      {});
    settings.setRecordingPaused(pause);
    return cli::kSuccess;
}

} // namespace varnet::verbs
