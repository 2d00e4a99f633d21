/*
 * Checks a bus call's argument signature and, on a mismatch, answers the call itself with an
 * InvalidArgs error.
 */
#include "app/bus/call_signature.h"

#include <QDBusConnection>
#include <QDBusError>

namespace varnet::callSignature {

bool matches(const QDBusMessage& message, QLatin1String signature) {
    if (message.signature() == signature)
        return true;
    // A delayed reply stops the bus library from sending its own reply after the error.
    message.setDelayedReply(true);
    QDBusConnection::sessionBus().send(message.createErrorReply(
        QDBusError::InvalidArgs, QStringLiteral("%1 takes arguments (%2), not (%3)")
                                     .arg(message.member(), signature, message.signature())));
    return false;
}

} // namespace varnet::callSignature
