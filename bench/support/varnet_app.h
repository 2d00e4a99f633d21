#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace varnet::bench {

using Clock = std::chrono::steady_clock;

// Runs the event loop (serving clipboard requests, reading varnet's log) without busy waiting,
// which would take a core from the application being measured.
void spin(int ms);

// Takes the clipboard with one target: what a copy in another application does.
void own(const QString& target, const QByteArray& bytes);

// A 1920×1080 PNG of about 2 MB: a smooth picture with a band of noise; seed makes it distinct.
QByteArray screenshotPng(int seed);

// One real varnet process on the benchmark's display with a fresh home; its log lines arrive
// with their time of arrival.
class VarnetApp {
public:
    struct Options {
        // A support directory to start from (copied; its blobs linked), or none for an empty one.
        QString history;
        // The item limit written to the settings file; 0 keeps the default.
        int maxItems = 0;
        // Variables over the benchmark's own and the defaults above (an empty value hides one).
        QProcessEnvironment environment;
    };

    explicit VarnetApp(const Options& options);
    VarnetApp() : VarnetApp(Options{}) {}
    ~VarnetApp();

    // The arrival time of the next line containing the text after index `from`.
    std::optional<Clock::time_point> waitFor(const QString& text, int timeoutMs,
                                             size_t* from = nullptr);
    int count(const QString& text) const;
    size_t lineCount() const { return m_lines.size(); }
    // When the process was started.
    Clock::time_point started() const { return m_started; }
    // User plus system CPU seconds so far.
    double cpuSeconds() const;
    double residentMiB() const;
    QString supportDirectory() const;
    // Asks the application to quit as the desktop does at log-out (SIGTERM) and waits.
    bool quit(int timeoutMs = 10000);

private:
    void read();

    QTemporaryDir m_home;
    QProcess m_process;
    Clock::time_point m_started;
    QByteArray m_pending;
    std::vector<std::pair<QString, Clock::time_point>> m_lines;
};

} // namespace varnet::bench
