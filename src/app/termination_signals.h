#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace varnet {

// Turns SIGTERM and SIGINT into a call on the main thread, so they end the application
// through its normal teardown.
class TerminationSignals : public QObject {
public:
    explicit TerminationSignals(std::function<void()> onSignal);
    ~TerminationSignals() override;

private:
    std::function<void()> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace varnet
