#pragma once

#include <QFuture>

namespace varnet {

class Sender;

// Sends the reports waiting in the outbox one after another, in name order: files that are not
// ".json" are left alone, unreadable or undecodable ones are deleted, each report's file is
// deleted before it is sent, and the first report that finds the network unavailable (and is
// kept again under a new name) stops the run.
namespace outboxDrain {
QFuture<void> run(const Sender& sender);
} // namespace outboxDrain

} // namespace varnet
