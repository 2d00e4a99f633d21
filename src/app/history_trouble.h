#pragma once

#include "storage/history_salvage.h"

#include <QString>
#include <functional>

namespace varnet {

// Tells the user when the history cannot keep what they copy: once at start when the file was
// found damaged or cannot be written, and once per run when copies keep failing to be saved.
// The log alone would leave them with a history that silently stopped growing.
class HistoryTrouble {
public:
    // Failed ingests in a row before the user is told.
    static constexpr int kFailuresBeforeNotice = 3;

    HistoryTrouble();

    void started(const historySalvage::Outcome& outcome);
    void ingestFailed(const QString& reason);
    void ingestSucceeded() { m_streak = 0; }

    // Shows a notice; by default a window that does not hold up the application.
    std::function<void(const QString& text, const QString& details)> show;

private:
    int m_streak = 0;
    bool m_toldAboutIngests = false;
};

} // namespace varnet
