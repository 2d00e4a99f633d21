#pragma once

#include <QString>
#include <exception>

// The user-readable text of a caught failure, also when it crossed a thread inside a future:
// QtConcurrent hands on any exception that is no QException wrapped in a QUnhandledException.
namespace varnet::errorDescription {

QString of(const std::exception_ptr& failure);

} // namespace varnet::errorDescription
