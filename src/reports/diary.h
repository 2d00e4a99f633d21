#pragma once

#include "reports/last_error.h"

#include <QStringList>
#include <QThreadPool>
#include <optional>

namespace varnet {

// Breadcrumb steps of this run and the previous one, the last error the user was shown, and a
// rolling error log, kept in the package's data folder. The in-memory state belongs to the main
// thread; the steps file and the error log are written on a background queue of its own, one
// write at a time in the order they were asked for. Every file failure is silent.
class Diary {
public:
    enum class Level { error, warning };

    static constexpr qsizetype kMaxSteps = 10;
    static constexpr qsizetype kStepLength = 120;
    static constexpr qsizetype kMessageLength = 500;

    explicit Diary(QString folder);
    // Waits for the writes still queued.
    ~Diary();
    Diary(const Diary&) = delete;
    Diary& operator=(const Diary&) = delete;

    // Takes over the previous run's steps and the last error, and prunes the error log.
    void startRun();
    void note(const QString& text);
    void log(Level level, const QString& text, bool shown);
    // The error log's text to attach to a report, or nothing.
    std::optional<QString> errorLog() const;

    const QStringList& steps() const { return m_steps; }
    const QStringList& previousSteps() const { return m_previousSteps; }
    const std::optional<LastError>& lastError() const { return m_lastError; }

    // Blocks until the queued writes have landed.
    void waitForWrites();

private:
    QString filePath(const QString& name) const;

    QString m_folder;
    QStringList m_steps;
    QStringList m_previousSteps;
    std::optional<LastError> m_lastError;
    QThreadPool m_queue;
};

} // namespace varnet
