#pragma once

#include <QDBusMessage>
#include <QLatin1String>

// The arguments a bus call carries, checked against what its method takes.
namespace varnet::callSignature {

// Whether the call carries exactly the arguments of the signature; any other call is answered
// here with org.freedesktop.DBus.Error.InvalidArgs, and false is returned. For the methods the
// bus library does not check by itself: those that take nothing but their message.
bool matches(const QDBusMessage& message, QLatin1String signature);

} // namespace varnet::callSignature
