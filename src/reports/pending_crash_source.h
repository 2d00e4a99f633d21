#pragma once

#include "reports/crash_source.h"

#include <QString>

namespace varnet {

// The crash source of this platform: the records the fatal-signal handler left in the pending
// folder, turned into crash documents. Each record is removed once taken, so it is handed over
// exactly once; records that are not readable or half-written are removed too.
class PendingCrashSource : public CrashSource {
public:
    explicit PendingCrashSource(QString pendingFolder) : m_folder(std::move(pendingFolder)) {}

    std::vector<CrashPayload> takePastPayloads() override;
    // Installs the fatal-signal handler writing into the pending folder.
    bool startCapturing(const QString& version, const QString& build) override;

    const QString& folder() const { return m_folder; }

private:
    QString m_folder;
};

} // namespace varnet
