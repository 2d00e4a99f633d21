#pragma once

#include <QString>

namespace varnet::startupFailureAlert {

// The fatal start-up alert: "Varnet could not start", the reason, one button "Quit".
// Returns when the user has pressed it.
void run(const QString& reason);

} // namespace varnet::startupFailureAlert
