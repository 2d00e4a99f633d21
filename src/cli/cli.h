#pragma once

#include <QStringList>

// The command line: the verbs of `varnet COMMAND …`. Needs a QCoreApplication, never a display.
namespace varnet::cli {

// Exit statuses: success, a clear failure ("no item 42"), words that make no command.
inline constexpr int kSuccess = 0;
inline constexpr int kFailure = 1;
inline constexpr int kUsage = 2;

// Runs the command the words name (the arguments after the program name) and returns the exit
// status. Messages go to standard error, results to standard output.
int run(const QStringList& words);

} // namespace varnet::cli
