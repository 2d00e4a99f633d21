#pragma once

#include <QObject>
#include <cstdint>
#include <optional>

namespace varnet {

class Error;

// Owns every long-lived service, creates them in one fixed order at launch, wires their
// callbacks, carries captured snapshots into the history and releases system resources at quit.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // A prune runs after this many successful ingests.
    static constexpr int pruneInterval = 25;
    // The fixed byte budget of every prune (512 MiB).
    static constexpr int64_t kMaxBytes = 536'870'912;

    AppDelegate();
    ~AppDelegate() override;

public slots:
    void applicationDidFinishLaunching();
    void applicationWillTerminate();

private:
    void startReports();
    void presentStartupFailure(const Error& error);

    // The registration id of the global shortcut now in force.
    std::optional<uint32_t> hotKeyID;
    // Successful ingests since the last prune; not persisted.
    int ingestsSincePrune = 0;
};

} // namespace varnet
