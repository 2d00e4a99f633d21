#pragma once

#include "core/capture_filter.h"
#include "core/pasteboard_snapshot.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

namespace varnet {

class Pasteboard;
class Workspace;

// Notices every change of the clipboard and turns each recordable one into a snapshot. Polls the
// change count on the main thread, every 0.1 s while the user is active and every 0.5 s after
// 30 s without input, and polls at once when the clipboard reports a change. A change whose
// types or approved representations read back empty is retried for 2 s.
class PasteboardMonitor : public QObject {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;
    static constexpr double kIdleThresholdSeconds = 30;
    static constexpr std::chrono::milliseconds kActiveInterval{100};
    static constexpr std::chrono::milliseconds kIdleInterval{500};
    static constexpr std::chrono::milliseconds kEmptyRetryWindow{2000};

    // Content already on the clipboard now is never recorded.
    PasteboardMonitor(Pasteboard& pasteboard, Workspace& workspace, CaptureFilter filter,
                      std::function<Clock::time_point()> clock = &Clock::now);
    ~PasteboardMonitor() override;

    void start();
    void stop();
    bool isRunning() const { return m_running; }

    // One poll: a new change count starts a capture attempt; during a retry window the
    // attempt is repeated.
    void poll();
    // The wait before the next poll, from the user's idle time.
    std::chrono::milliseconds pollInterval() const;
    // After the application wrote the clipboard itself: its own write is not a copy.
    void adoptCurrentChange();
    // While paused nothing is read from the clipboard and nothing captured; copies made
    // meanwhile stay unrecorded after resuming.
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }

    long long lastChangeCount() const { return m_lastChangeCount; }
    std::optional<Clock::time_point> emptyRetryDeadline() const { return m_emptyRetryDeadline; }

    // Replaceable at any time; the shell keeps its exclusion set current.
    CaptureFilter filter;
    // Seconds since the last input; replaceable (none means always active).
    std::function<double()> userIdleSeconds;
    // Every captured snapshot, on the main thread, in the order of capture.
    std::function<void(const PasteboardSnapshot&)> onCapture;

private:
    void captureAttempt();
    void startRetryWindow();

    Pasteboard& m_pasteboard;
    Workspace& m_workspace;
    std::function<Clock::time_point()> m_clock;
    long long m_lastChangeCount = 0;
    std::optional<Clock::time_point> m_emptyRetryDeadline;
    // The current change's empty reads have been logged.
    bool m_emptyReadsLogged = false;
    QTimer m_pollTimer;
    bool m_running = false;
    bool m_paused = false;
};

} // namespace varnet
