#pragma once

#include <QString>

// Records the process's own fatal crashes. A handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and
// SIGABRT writes, with async-signal-safe calls only, a pending record (signal, time, pid,
// version and build, the raw stack frames and the process's memory map) into the pending
// folder, then lets the process die of the signal as it would have. The next launch turns each
// record into a crash document (PendingCrashSource).
namespace varnet::crashCapture {

// Installs the handler once per process; later calls only update the folder and the version.
// Returns false when the folder cannot be created or the path does not fit.
bool install(const QString& pendingFolder, const QString& version, const QString& build);

} // namespace varnet::crashCapture
