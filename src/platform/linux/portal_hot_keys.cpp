#include "platform/linux/portal_hot_keys.h"

#include "core/key_table.h"
#include "core/logging.h"
#include "core/shortcut.h"
#include "platform/linux/desktop_portal_request.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QTimer>
#include <utility>

namespace varnet {

const QString PortalHotKeys::kShortcutID = QStringLiteral("toggle-history");
const QString PortalHotKeys::kDescription = QStringLiteral("Show or hide the clipboard history");

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// One shortcut as BindShortcuts takes it: a(sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap options;
};
using PortalShortcuts = QList<PortalShortcut>;

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.options;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.options;
    argument.endStructure();
    return argument;
}

// Names of the keys the stored table knows, as xkbcommon spells their keysyms.
QString keysymName(uint32_t keyCode) {
    return keyTable::xkbName(keyCode).value_or(QString());
}

} // namespace
} // namespace varnet

Q_DECLARE_METATYPE(varnet::PortalShortcut)

namespace varnet {
namespace {

// The keys the desktop settled on, as it describes them; the user may have chosen others.
QString boundKeys(const QVariantMap& results) {
    const QVariant value = results.value(QStringLiteral("shortcuts"));
    PortalShortcuts shortcuts;
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> shortcuts;
    for (const PortalShortcut& shortcut : shortcuts)
        if (shortcut.id == PortalHotKeys::kShortcutID)
            return shortcut.options.value(QStringLiteral("trigger_description")).toString();
    return QStringLiteral("?");
}

// Portals send the session's handle as a path or as a string.
QString sessionPath(const QVariantMap& results) {
    const QVariant value = results.value(QStringLiteral("session_handle"));
    if (value.canConvert<QDBusObjectPath>() && value.userType() != QMetaType::QString)
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

} // namespace
} // namespace varnet

namespace varnet {

PortalHotKeys::PortalHotKeys(QDBusConnection bus, Timeouts timeouts)
    : m_bus(std::move(bus)), m_timeouts(timeouts) {
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcuts>();
    if (m_bus.isConnected())
        m_bus.connect(DesktopPortalRequest::kService, DesktopPortalRequest::kPath, kInterface,
                      QStringLiteral("Activated"), this, SLOT(activated(QDBusMessage)));
}

PortalHotKeys::PortalHotKeys(QDBusConnection bus) : PortalHotKeys(std::move(bus), Timeouts{}) {}

PortalHotKeys::~PortalHotKeys() {
    while (!m_registrations.empty())
        release(m_registrations.begin()->first);
}

std::optional<QString> PortalHotKeys::preferredTrigger(uint32_t keyCode, uint32_t modifiers) {
    const QString key = keysymName(keyCode);
    if (key.isEmpty())
        return std::nullopt;
    QStringList parts;
    if (modifiers & Shortcut::controlKey)
        parts << QStringLiteral("CTRL");
    if (modifiers & Shortcut::optionKey)
        parts << QStringLiteral("ALT");
    if (modifiers & Shortcut::shiftKey)
        parts << QStringLiteral("SHIFT");
    if (modifiers & Shortcut::cmdKey)
        parts << QStringLiteral("LOGO");
    parts << key;
    return parts.join(QLatin1Char('+'));
}

int PortalHotKeys::grab(uint32_t id, uint32_t keyCode, uint32_t modifiers) {
    // Without a session bus there is no portal to ask; known at once.
    if (!m_bus.isConnected())
        m_offered = false;
    if (!m_offered)
        return kNotOffered;
    const std::optional<QString> trigger = preferredTrigger(keyCode, modifiers);
    if (!trigger)
        return kUnnamedKey;
    release(id);
    m_registrations[id].trigger = *trigger;
    createSession(id);
    return 0;
}

void PortalHotKeys::createSession(uint32_t id) {
    const QString token = DesktopPortalRequest::newToken();
    QObject* calls = m_registrations[id].calls.get();
    DesktopPortalRequest::call(
        m_bus, kInterface, QStringLiteral("CreateSession"), {},
        {{QStringLiteral("session_handle_token"), token}}, calls,
        [this, id, calls](const DesktopPortalRequest::Answer& answer) {
            if (!isCurrent(id, calls))
                return;
            if (!answer.error.isEmpty()) {
                // The portal is missing, lacks the interface, or hangs: nothing works here.
                m_offered = false;
                refuse(id, answer.timedOut ? kNoAnswer : kNotOffered, answer.error);
                return;
            }
            const QString session = sessionPath(answer.results);
            if (!answer.succeeded() || session.isEmpty()) {
                refuse(id, kRefused,
                       QStringLiteral("no session (response %1)").arg(answer.response));
                return;
            }
            m_registrations[id].session = session;
            m_bus.connect(DesktopPortalRequest::kService, session, kSessionInterface,
                          QStringLiteral("Closed"), this, SLOT(sessionClosed(QDBusMessage)));
            bind(id);
        },
        m_timeouts.answer);
}

void PortalHotKeys::bind(uint32_t id) {
    Registration& registration = m_registrations[id];
    QObject* calls = registration.calls.get();
    const PortalShortcuts shortcuts{
        {kShortcutID,
         {{QStringLiteral("description"), kDescription},
          {QStringLiteral("preferred_trigger"), registration.trigger}}}};
    DesktopPortalRequest::call(
        m_bus, kInterface, QStringLiteral("BindShortcuts"),
        {QVariant::fromValue(QDBusObjectPath(registration.session)), QVariant::fromValue(shortcuts),
         QString()},
        {}, calls,
        [this, id, calls](const DesktopPortalRequest::Answer& answer) {
            if (!isCurrent(id, calls))
                return;
            if (!answer.error.isEmpty()) {
                refuse(id, answer.timedOut ? kNoAnswer : kRefused, answer.error);
                return;
            }
            if (!answer.succeeded()) {
                refuse(id, kRefused,
                       answer.response == DesktopPortalRequest::cancelled
                           ? QStringLiteral("turned down")
                           : QStringLiteral("not bound (response %1)").arg(answer.response));
                return;
            }
            Registration& bound = m_registrations[id];
            bound.bound = true;
            qCInfo(log::hotkey, "bound through the desktop portal as %s (preferred %s)",
                   qUtf8Printable(boundKeys(answer.results)), qUtf8Printable(bound.trigger));
        },
        m_timeouts.confirm);
}

bool PortalHotKeys::isCurrent(uint32_t id, const QObject* calls) const {
    const auto it = m_registrations.find(id);
    return it != m_registrations.end() && it->second.calls.get() == calls;
}

void PortalHotKeys::refuse(uint32_t id, int status, const QString& why) {
    qCWarning(log::hotkey, "desktop portal: %s", qUtf8Printable(why));
    release(id);
    if (onRefused)
        onRefused(id, status);
}

void PortalHotKeys::release(uint32_t id) {
    const auto it = m_registrations.find(id);
    if (it == m_registrations.end())
        return;
    const QString session = it->second.session;
    // Calls in flight go with their context, so nothing answers for this id any more; the
    // context itself is deleted later, as one of its calls may be answering right now.
    it->second.calls.release()->deleteLater();
    m_registrations.erase(it);
    closeSession(session);
}

void PortalHotKeys::closeSession(const QString& session) {
    if (session.isEmpty() || !m_bus.isConnected())
        return;
    m_bus.disconnect(DesktopPortalRequest::kService, session, kSessionInterface,
                     QStringLiteral("Closed"), this, SLOT(sessionClosed(QDBusMessage)));
    m_bus.send(QDBusMessage::createMethodCall(DesktopPortalRequest::kService, session,
                                              kSessionInterface, QStringLiteral("Close")));
}

void PortalHotKeys::sessionClosed(const QDBusMessage& message) {
    const QString session = message.path();
    for (const auto& [id, registration] : m_registrations)
        if (registration.session == session) {
            const uint32_t closed = id;
            m_registrations.find(closed)->second.session.clear();
            refuse(closed, kRefused, QStringLiteral("the desktop ended the shortcut's session"));
            return;
        }
}

QString PortalHotKeys::takeActivationToken() {
    return std::exchange(m_activationToken, QString());
}

void PortalHotKeys::activated(const QDBusMessage& message) {
    // (o session_handle, s shortcut_id, t timestamp, a{sv} options)
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2 || arguments.at(1).toString() != kShortcutID)
        return;
    const QString session = arguments.at(0).value<QDBusObjectPath>().path();
    for (const auto& [id, registration] : m_registrations)
        if (registration.bound && registration.session == session) {
            // Newer portals send the token that lets the window this press opens take the
            // focus; a press without one must not leave an older one for it.
            m_activationToken.clear();
            if (arguments.size() > 3)
                m_activationToken = qdbus_cast<QVariantMap>(arguments.at(3))
                                        .value(QStringLiteral("activation_token"))
                                        .toString();
            if (onPressed)
                onPressed(id);
            return;
        }
}

} // namespace varnet
