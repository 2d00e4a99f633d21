#pragma once

#include <functional>

namespace varnet::test {

// Keeps the event loop turning until the condition holds; false once timeoutMs have passed
// without it.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs);

} // namespace varnet::test
