#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace varnet::test {

// The programs a test runs in its desktop session (copying and pasting clients, peers, the
// command line), each with the session's environment. Those still running are killed when
// the test ends, and die with the test process should it crash.
class SessionClients {
public:
    explicit SessionClients(std::function<QProcessEnvironment()> environment);
    ~SessionClients();
    SessionClients(const SessionClients&) = delete;
    SessionClients& operator=(const SessionClients&) = delete;

    // Starts a program that keeps running; it reads the file as its standard input when one
    // is named.
    QProcess* start(const QString& program, const QStringList& arguments,
                    const QString& inputFile = {});
    // Runs a program to its end with extra variables in its environment, writing the input
    // to it; its exit code, or -1 when it did not end within 20 s. The output is its
    // standard output.
    int run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr,
            const QProcessEnvironment& extra = {}, const QByteArray& input = {});
    void killAll();

private:
    std::function<QProcessEnvironment()> m_environment;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

// Whether the process writes the text within the time, reading what it writes meanwhile.
bool waitForOutput(QProcess* process, const QByteArray& text, int timeoutMs = 20000);

} // namespace varnet::test
