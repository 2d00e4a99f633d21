#include "app/bus/bus_service.h"

#include "app/bus/application_adaptor.h"
#include "app/bus/varnet_adaptor.h"
#include "core/bus_names.h"
#include "core/logging.h"
#include "storage/history_store.h"
#include "core/future_callbacks.h"

#include <QDBusConnectionInterface>
#include <QPointer>

namespace varnet {

const QString BusService::kShowAction = QStringLiteral("show");
const QString BusService::kToggleAction = QStringLiteral("toggle");

namespace {

// What a launcher or `varnet toggle` passes on from its environment, so that the window the
// request opens may take the focus. It is a secret of sorts, good for one use: never logged.
QString activationToken(const QVariantMap& platformData) {
    return platformData.value(QStringLiteral("activation-token")).toString();
}

} // namespace

BusService::BusService(HistoryStore& store, Actions actions, QObject* parent)
    : QObject(parent), m_store(store), m_actions(std::move(actions)),
      m_bus(QDBusConnection::sessionBus()) {
    new ApplicationAdaptor(*this);
    new VarnetAdaptor(*this);
    m_changed.setSingleShot(true);
    m_changed.setInterval(0);
    connect(&m_changed, &QTimer::timeout, this, &BusService::HistoryChanged);
}

BusService::~BusService() {
    if (!m_registered)
        return;
    // The name goes first: while it is ours, callers expect the object behind it.
    m_bus.unregisterService(busNames::kService);
    m_bus.unregisterObject(busNames::kPath);
}

bool BusService::start() {
    if (!m_bus.isConnected()) {
        qCWarning(log::app, "no session bus: %s",
                  qUtf8Printable(m_bus.lastError().message().isEmpty()
                                     ? QStringLiteral("not connected")
                                     : m_bus.lastError().message()));
        return false;
    }
    if (!m_bus.registerObject(busNames::kPath, this, QDBusConnection::ExportAdaptors)) {
        qCWarning(log::app, "session bus object unavailable: %s",
                  qUtf8Printable(m_bus.lastError().message()));
        return false;
    }
    // Never queued behind another owner: a second owner of the name is another history.
    const auto reply = m_bus.interface()->registerService(
        busNames::kService, QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        qCWarning(log::app, "session bus name %s unavailable: %s",
                  qUtf8Printable(busNames::kService),
                  qUtf8Printable(reply.isValid() ? QStringLiteral("owned by another process")
                                                 : reply.error().message()));
        m_bus.unregisterObject(busNames::kPath);
        return false;
    }
    m_registered = true;
    qCInfo(log::app, "session bus name %s taken", qUtf8Printable(busNames::kService));
    return true;
}

bool BusService::paused() const {
    return m_actions.paused && m_actions.paused();
}

void BusService::setPaused(bool paused) {
    if (m_actions.setPaused)
        m_actions.setPaused(paused);
}

void BusService::notifyPausedChanged() {
    if (!m_registered)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        busNames::kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    signal << busNames::kInterface << QVariantMap{{QStringLiteral("Paused"), paused()}}
           << QStringList();
    m_bus.send(signal);
}

void BusService::notifyHistoryChanged() {
    if (!m_changed.isActive())
        m_changed.start();
}

void BusService::activate(const QVariantMap& platformData) {
    qCInfo(log::app, "activated over the session bus");
    show(activationToken(platformData));
}

bool BusService::activateAction(const QString& name, const QVariantMap& platformData) {
    if (name != kShowAction && name != kToggleAction)
        return false;
    qCInfo(log::app, "action %s activated over the session bus", qUtf8Printable(name));
    if (name == kToggleAction)
        toggle(activationToken(platformData));
    else
        show(activationToken(platformData));
    return true;
}

void BusService::toggle(const QString& activationToken) {
    if (m_actions.toggle)
        m_actions.toggle(activationToken);
}

void BusService::show(const QString& activationToken) {
    if (m_actions.show)
        m_actions.show(activationToken);
}

void BusService::hide() {
    if (m_actions.hide)
        m_actions.hide();
}

void BusService::copy(qlonglong id, const QDBusMessage& message) {
    withItem(id, message, m_actions.copy);
}

void BusService::paste(qlonglong id, const QDBusMessage& message) {
    withItem(id, message, m_actions.paste);
}

void BusService::pin(qlonglong id, bool pinned, const QDBusMessage& message) {
    withItem(id, message, [this, pinned](const HistoryItem& item, Done done) {
        m_actions.pin(item, pinned, std::move(done));
    });
}

void BusService::remove(qlonglong id, const QDBusMessage& message) {
    withItem(id, message, m_actions.remove);
}

void BusService::clear(const QDBusMessage& message) {
    message.setDelayedReply(true);
    m_actions.clear(replier(message));
}

void BusService::withItem(qlonglong id, const QDBusMessage& message,
                          std::function<void(const HistoryItem&, Done)> action) {
    message.setDelayedReply(true);
    const Done done = replier(message);
    futureCallbacks::onMain(
        m_store.item(id), this,
        [this, id, message, done, action = std::move(action)](std::optional<HistoryItem> item) {
            if (!item) {
                m_bus.send(message.createErrorReply(busNames::kNoSuchItem,
                                                    QStringLiteral("no item %1").arg(id)));
                return;
            }
            action(*item, done);
        },
        done);
}

BusService::Done BusService::replier(const QDBusMessage& message) {
    return [bus = m_bus, message](const QString& error) mutable {
        bus.send(error.isEmpty() ? message.createReply()
                                 : message.createErrorReply(busNames::kFailed, error));
    };
}

} // namespace varnet
