/*
 * Calls the running application's D-Bus object over a private session-bus connection and sorts
 * every answer into a Reply status. The constructor opens a connection under a per-object name,
 * send() looks that connection up by name on each call, and the destructor closes it. call()
 * targets the application's own interface, while activate() and activateAction() target the
 * application interface. Each builds its message and then passes it through send().
 */
#include "cli/instance_client.h"

#include "core/bus_names.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace varnet {

namespace {

// Long enough for a copy of a large item, and for a start through the service file.
constexpr int kCallTimeoutMs = 30000;

} // namespace

InstanceClient::InstanceClient()
    : m_name(QStringLiteral("varnet-client-%1").arg(quintptr(this), 0, 16)) {
    QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_name);
}

InstanceClient::~InstanceClient() {
    QDBusConnection::disconnectFromBus(m_name);
}

InstanceClient::Reply InstanceClient::send(const QDBusMessage& message) const {
    using Status = InstanceClient::Reply::Status;
    // Looked up by name; a failed connectToBus in the constructor shows here as not connected.
    QDBusConnection bus(m_name);
    if (!bus.isConnected()) {
        const QString reason = bus.lastError().message();
        return {Status::noBus,
                QStringLiteral("no session bus (%1)")
                    .arg(reason.isEmpty() ? QStringLiteral("not connected") : reason)};
    }
    // Blocks this thread until an answer arrives or 30 seconds pass.
    const QDBusMessage answer = bus.call(message, QDBus::Block, kCallTimeoutMs);
    if (answer.type() != QDBusMessage::ErrorMessage)
        return {Status::done, {}};
    const QString name = answer.errorName();
    if (name == busNames::kNoSuchItem)
        return {Status::noSuchItem, answer.errorMessage()};
    // Errors from the bus itself rather than from the application: nothing owns the name, or
    // auto-start could not run it.
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Spawn.ChildExited") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Spawn.ExecFailed"))
        return {Status::unreachable, QStringLiteral("Varnet is not running")};
    // What the owner of the name answers between taking it and publishing its object, and
    // between withdrawing the object and giving the name up.
    if (name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
        return {Status::absent, QStringLiteral("Varnet is starting or quitting")};
    // The call went out, but no answer came back in time or the connection dropped.
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Disconnected"))
        return {Status::unreachable, QStringLiteral("Varnet does not answer")};
    // Any other error name is treated as the application refusing, and its message is passed on as
    // it is.
    return {Status::refused, answer.errorMessage()};
}

InstanceClient::Reply InstanceClient::call(const QString& method, const QVariantList& arguments,
                                           bool startIfNeeded) const {
    QDBusMessage message = QDBusMessage::createMethodCall(busNames::kService, busNames::kPath,
                                                          busNames::kInterface, method);
    message.setArguments(arguments);
    // Without auto-start, an application that is not running yields a bus error, which maps to
    // unreachable above.
    message.setAutoStartService(startIfNeeded);
    return send(message);
}

InstanceClient::Reply InstanceClient::activate() const {
    QDBusMessage message =
        QDBusMessage::createMethodCall(busNames::kService, busNames::kPath,
                                       busNames::kApplicationInterface, QStringLiteral("Activate"));
    message.setArguments({platformData()});
    message.setAutoStartService(false);
    return send(message);
}

InstanceClient::Reply InstanceClient::activateAction(const QString& name) const {
    QDBusMessage message = QDBusMessage::createMethodCall(busNames::kService, busNames::kPath,
                                                          busNames::kApplicationInterface,
                                                          QStringLiteral("ActivateAction"));
    // The arguments are the action name, an empty parameter list and the platform data, in that
    // order.
    message.setArguments({name, QVariantList(), platformData()});
    message.setAutoStartService(true);
    return send(message);
}

QVariantMap InstanceClient::platformData() {
    QVariantMap data;
    // Each value is added only when set, so an environment with neither yields an empty map.
    const QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    if (!token.isEmpty())
        data.insert(QStringLiteral("activation-token"), token);
    const QString startupId = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    if (!startupId.isEmpty())
        data.insert(QStringLiteral("desktop-startup-id"), startupId);
    return data;
}

} // namespace varnet
