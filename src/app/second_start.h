#pragma once

// A plain start while another process holds the history: that one is asked to show its panel
// and this one ends. Needs a QCoreApplication.
namespace varnet::secondStart {

// Asks the running application to show the panel and returns the exit status: 0 when it did.
// When the lock comes free meanwhile (the holder was only a command, or was quitting), the
// program starts again from the top with the same arguments and this function never returns.
int handOver(char** argv);

} // namespace varnet::secondStart
