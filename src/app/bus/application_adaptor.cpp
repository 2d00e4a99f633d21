#include "app/bus/application_adaptor.h"

#include "app/bus/bus_service.h"

#include <QDBusConnection>

namespace varnet {

ApplicationAdaptor::ApplicationAdaptor(BusService& service)
    : QDBusAbstractAdaptor(&service), m_service(service) {}

void ApplicationAdaptor::Activate(const QVariantMap& platformData) {
    m_service.activate(platformData);
}

void ApplicationAdaptor::Open(const QStringList&, const QVariantMap& platformData) {
    // Varnet opens no files; being asked to is an activation.
    m_service.activate(platformData);
}

void ApplicationAdaptor::ActivateAction(const QString& name, const QVariantList&,
                                        const QVariantMap& platformData,
                                        const QDBusMessage& message) {
    if (!m_service.activateAction(name, platformData)) {
        message.setDelayedReply(true);
        QDBusConnection::sessionBus().send(
            message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                     QStringLiteral("no action %1").arg(name)));
    }
}

} // namespace varnet
