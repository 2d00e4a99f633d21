#pragma once

#include "reports/crash_payload.h"

#include <QString>
#include <functional>
#include <vector>

namespace varnet {

// Where the application's own crash diagnostics come from.
class CrashSource {
public:
    virtual ~CrashSource() = default;

    // The crashes recorded since the last time they were taken; each is handed over once.
    virtual std::vector<CrashPayload> takePastPayloads() = 0;

    // Starts recording this process's own crashes, to be taken at a later launch. Returns
    // false when that is not possible.
    virtual bool startCapturing(const QString& version, const QString& build) = 0;

    // New crashes arriving while the process runs, possibly from another thread.
    std::function<void(std::vector<CrashPayload>)> onPayloads;
};

} // namespace varnet
