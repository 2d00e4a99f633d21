#pragma once

#include "core/pasteboard_snapshot.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace varnet::test {

// Counts the calls of its slot (a bus signal connected to it, for instance).
class SignalCounter : public QObject {
    Q_OBJECT
public:
    int seen = 0;
public slots:
    void count() { ++seen; }
};

// The real varnet binary against a temporary home and a private session bus, without a display.
// The history is made beforehand by the real store; the application, when a test starts it,
// runs headless (offscreen) on that bus.
class CliTest : public ::testing::Test {
protected:
    struct Result {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };

    void SetUp() override;
    void TearDown() override;

    // Runs the application (and every command) on a fresh virtual X display from now on.
    void useVirtualDisplay();
    QString dataHome() const { return m_home.filePath(QStringLiteral("data")); }
    QString supportDirectory() const;
    QString databasePath() const;
    QProcessEnvironment environment() const;

    // Writes items into the history with the real store (closed again before returning); the
    // last snapshot is the newest. Returns their ids in the order given.
    std::vector<int64_t> prepareHistory(const std::vector<PasteboardSnapshot>& snapshots);
    static PasteboardSnapshot text(const QString& text);
    static PasteboardSnapshot image(const QByteArray& png, int width, int height);

    // Runs `varnet <arguments>` and waits for it.
    Result varnet(const QStringList& arguments, const QByteArray& input = {},
                  const QProcessEnvironment& environment = {}) const;
    // Runs `varnet <arguments>` with its standard output on a terminal of its own (a
    // pseudo-terminal in raw mode, so that out is exactly what it wrote there).
    Result varnetOnTerminal(const QStringList& arguments) const;
    // Starts the application and waits until it answers on the bus.
    QProcess& startApp();
    // Starts another plain `varnet` without waiting for it.
    std::unique_ptr<QProcess> startPlain() const;
    // The application's log so far.
    QString appLog();

    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000);

private:
    QTemporaryDir m_home;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_xvfb;
    QString m_display;
    QString m_busAddress;
    std::unique_ptr<QProcess> m_app;
    QByteArray m_appLog;
};

} // namespace varnet::test
