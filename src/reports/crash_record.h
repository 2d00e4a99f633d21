#pragma once

#include "reports/crash_payload.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Turns a pending crash record written by the fatal-signal handler into the crash document
// that is stored and sent: {"signal", "signalNumber", "time", "pid", "version", "build",
// "frames": [{"address", "module", "offset"}]}, with each frame's module and file offset found
// in the record's memory map.
namespace varnet::crashRecord {

// Nothing when the record is not one the handler writes.
std::optional<CrashPayload> toPayload(const QByteArray& record);
// "SIGSEGV" and the like; "SIG<number>" for other signals.
QString signalName(int signal);

} // namespace varnet::crashRecord
