#include "support/session_clients.h"

#include "support/virtual_display.h"
#include "support/wait_until.h"

namespace varnet::test {

SessionClients::SessionClients(std::function<QProcessEnvironment()> environment)
    : m_environment(std::move(environment)) {}

SessionClients::~SessionClients() {
    killAll();
}

QProcess* SessionClients::start(const QString& program, const QStringList& arguments,
                                const QString& inputFile) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(m_environment());
    process->setChildProcessModifier(dieWithParent);
    if (!inputFile.isEmpty())
        process->setStandardInputFile(inputFile);
    process->start(program, arguments);
    process->waitForStarted(5000);
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

int SessionClients::run(const QString& program, const QStringList& arguments, QByteArray* output,
                        const QProcessEnvironment& extra, const QByteArray& input) {
    QProcess process;
    QProcessEnvironment env = m_environment();
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    process.setProcessEnvironment(env);
    process.setChildProcessModifier(dieWithParent);
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(3000);
        return -1;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitCode();
}

void SessionClients::killAll() {
    for (auto& process : m_processes) {
        process->kill();
        process->waitForFinished(3000);
    }
    m_processes.clear();
}

bool waitForOutput(QProcess* process, const QByteArray& text, int timeoutMs) {
    return waitUntil(
        [&] {
            process->waitForReadyRead(1);
            return process->peek(1 << 20).contains(text);
        },
        timeoutMs);
}

} // namespace varnet::test
