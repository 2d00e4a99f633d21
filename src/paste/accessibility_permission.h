#pragma once

#include "platform/input_trust.h"

// Whether this application may press keys in other applications.
namespace varnet::accessibilityPermission {

// True when synthetic input is possible.
bool check(const InputTrust& trust);
// Asks the desktop to let the user grant it; the answer afterwards.
bool prompt(InputTrust& trust);

} // namespace varnet::accessibilityPermission
