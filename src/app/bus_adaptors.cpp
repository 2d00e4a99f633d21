/*
 * Adaptors that put BusService on the session bus: org.freedesktop.Application through
 * ApplicationAdaptor and the application's own interface through VarnetAdaptor. Each slot forwards
 * to the service, and both adaptors take the service as parent, so they live and die with it.
 */
#include "app/bus_adaptors.h"

#include "app/bus_service.h"
#include "core/bus_names.h"

#include <QDBusConnection>

namespace varnet {

ApplicationAdaptor::ApplicationAdaptor(BusService& service)
    : QDBusAbstractAdaptor(&service), m_service(service) {}

// platformData is not passed on, so an activation through this adaptor carries no activation
// token.
void ApplicationAdaptor::Activate(const QVariantMap&) {
    m_service.activate();
}

void ApplicationAdaptor::Open(const QStringList&, const QVariantMap&) {
    // Varnet opens no files; being asked to is an activation.
    m_service.activate();
}

void ApplicationAdaptor::ActivateAction(const QString& name, const QVariantList&,
                                        const QVariantMap&, const QDBusMessage& message) {
    // An unknown action name gets InvalidArgs. Setting a delayed reply keeps the bus library from
    // also sending an empty success reply. The parameters and platform data are dropped.
    if (!m_service.activateAction(name)) {
        message.setDelayedReply(true);
        QDBusConnection::sessionBus().send(
            message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                     QStringLiteral("no action %1").arg(name)));
    }
}

VarnetAdaptor::VarnetAdaptor(BusService& service)
    : QDBusAbstractAdaptor(&service), m_service(service) {
    // HistoryChanged of the service goes out under this interface.
    setAutoRelaySignals(true);
}

void VarnetAdaptor::Toggle() {
    m_service.toggle();
}

void VarnetAdaptor::Show() {
    m_service.show();
}

void VarnetAdaptor::Hide() {
    m_service.hide();
}

void VarnetAdaptor::Copy(qlonglong id, const QDBusMessage& message) {
    m_service.copy(id, message);
}

void VarnetAdaptor::Paste(qlonglong id, const QDBusMessage& message) {
    m_service.paste(id, message);
}

void VarnetAdaptor::Pin(qlonglong id, bool pinned, const QDBusMessage& message) {
    m_service.pin(id, pinned, message);
}

void VarnetAdaptor::Delete(qlonglong id, const QDBusMessage& message) {
    m_service.remove(id, message);
}

void VarnetAdaptor::Clear(const QDBusMessage& message) {
    m_service.clear(message);
}

} // namespace varnet
