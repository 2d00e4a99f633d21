#pragma once

#include "cli/command_line.h"

#include <QString>

// The verbs behind the command line, each returning the exit status.
namespace varnet::verbs {

// The history folder, whether or not it exists; created by nothing here.
QString supportPath();
// Writes "varnet: message" to standard error.
void complain(const QString& message);

// list and search: open the history read-only; no history is an empty one.
int list(const Command& command);
// get: the item's representation as raw bytes on standard output.
int get(const Command& command);
// toggle, show and hide: through the running application.
int panel(const Command& command);
// copy, paste, pin, unpin, delete, clear: through the running application when there is one,
// otherwise on the history itself while holding its lock.
int change(const Command& command);
// pause and resume: through the running application; without one, in the settings the next
// start reads.
int recording(const Command& command);

} // namespace varnet::verbs
