#include "platform/linux/remote_desktop_portal.h"

#include "core/logging.h"
#include "platform/linux/desktop_portal_request.h"
#include "platform/linux/restore_token_file.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QVariantList>

namespace varnet {

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");
constexpr uint kKeyboard = 1;
constexpr uint kPersistUntilRevoked = 2;
constexpr int kControl = 0xffe3; // Control_L
constexpr int kShift = 0xffe1;   // Shift_L
constexpr int kV = 0x0076;       // v
constexpr int kInsert = 0xff63;  // Insert

} // namespace

RemoteDesktopPortal::RemoteDesktopPortal(QDBusConnection bus, QString tokenFile, Timeouts timeouts,
                                         QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_tokenFile(std::move(tokenFile)),
      m_timeouts(timeouts) {
    auto* watcher = new QDBusServiceWatcher(DesktopPortalRequest::kService, m_bus,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this,
            &RemoteDesktopPortal::onPortalGone);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this,
            &RemoteDesktopPortal::onPortalBack);
}

RemoteDesktopPortal::~RemoteDesktopPortal() {
    closeSession();
}

bool RemoteDesktopPortal::offered(const QDBusConnection& bus) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        DesktopPortalRequest::kService, DesktopPortalRequest::kPath,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    return QDBusConnection(bus).call(get, QDBus::Block, 1000).type() == QDBusMessage::ReplyMessage;
}

bool RemoteDesktopPortal::hasRestoreToken() const {
    return !restoreTokenFile::read(m_tokenFile).isEmpty();
}

void RemoteDesktopPortal::requestAccess() {
    if (m_granted || m_asking)
        return;
    m_attempt = std::make_unique<QObject>();
    setAsking(true);
    const QString token = DesktopPortalRequest::newToken();
    DesktopPortalRequest::call(
        m_bus, kInterface, QStringLiteral("CreateSession"), {},
        {{QStringLiteral("session_handle_token"), token}}, m_attempt.get(),
        [this, attempt = m_attempt.get()](const DesktopPortalRequest::Answer& answer) {
            if (attempt != m_attempt.get())
                return;
            const QString session =
                answer.results.value(QStringLiteral("session_handle")).toString();
            if (!answer.succeeded() || session.isEmpty()) {
                fail(
                    QStringLiteral("the RemoteDesktop portal is not available (%1); "
                                   "Return copies only")
                        .arg(answer.error.isEmpty() ? QStringLiteral("no session") : answer.error));
                return;
            }
            m_session = session;
            // The desktop ends the session when the user revokes it, or when it restarts.
            m_bus.connect(DesktopPortalRequest::kService, m_session, kSessionInterface,
                          QStringLiteral("Closed"), this, SLOT(onSessionClosed()));
            selectDevices();
        },
        m_timeouts.call);
}

void RemoteDesktopPortal::selectDevices() {
    QVariantMap options{{QStringLiteral("types"), kKeyboard},
                        {QStringLiteral("persist_mode"), kPersistUntilRevoked}};
    if (const QString token = restoreTokenFile::read(m_tokenFile); !token.isEmpty())
        options.insert(QStringLiteral("restore_token"), token);
    DesktopPortalRequest::call(
        m_bus, kInterface, QStringLiteral("SelectDevices"),
        {QVariant::fromValue(QDBusObjectPath(m_session))}, options, m_attempt.get(),
        [this, attempt = m_attempt.get()](const DesktopPortalRequest::Answer& answer) {
            if (attempt != m_attempt.get())
                return;
            if (!answer.succeeded()) {
                fail(QStringLiteral("the RemoteDesktop portal refused a keyboard (%1); "
                                    "Return copies only")
                         .arg(answer.error.isEmpty() ? QString::number(answer.response)
                                                     : answer.error));
                return;
            }
            start();
        },
        m_timeouts.call);
}

void RemoteDesktopPortal::start() {
    DesktopPortalRequest::call(
        m_bus, kInterface, QStringLiteral("Start"),
        {QVariant::fromValue(QDBusObjectPath(m_session)), QString()}, {}, m_attempt.get(),
        [this, attempt = m_attempt.get()](const DesktopPortalRequest::Answer& answer) {
            if (attempt != m_attempt.get())
                return;
            const uint devices = answer.results.value(QStringLiteral("devices")).toUInt();
            if (answer.response == DesktopPortalRequest::cancelled) {
                fail(QStringLiteral("keyboard access through the RemoteDesktop portal was "
                                    "refused; Return copies only"));
                return;
            }
            if (!answer.succeeded() || !(devices & kKeyboard)) {
                fail(QStringLiteral("the RemoteDesktop portal granted no keyboard (%1); "
                                    "Return copies only")
                         .arg(answer.error.isEmpty() ? QStringLiteral("devices %1").arg(devices)
                                                     : answer.error));
                return;
            }
            // Each start hands out a new token; the old one is spent.
            const QString token = answer.results.value(QStringLiteral("restore_token")).toString();
            if (!token.isEmpty() && !restoreTokenFile::write(m_tokenFile, token))
                qCWarning(log::paste, "could not keep the RemoteDesktop restore token in %s",
                          qUtf8Printable(m_tokenFile));
            m_attempt.release()->deleteLater();
            qCInfo(log::paste, "keyboard access through the RemoteDesktop portal granted");
            // One notice for both: no longer asking, and granted.
            m_asking = false;
            setGranted(true);
        },
        m_timeouts.dialog);
}

void RemoteDesktopPortal::fail(const QString& line) {
    qCWarning(log::paste, "%s", qUtf8Printable(line));
    closeSession();
    // Deleted later: this may run inside one of the attempt's own answers; answers still on
    // their way see that the attempt is no longer the current one.
    if (m_attempt)
        m_attempt.release()->deleteLater();
    setGranted(false);
    setAsking(false);
}

void RemoteDesktopPortal::onSessionClosed() {
    dropSession("the desktop ended the RemoteDesktop session; Return copies only");
}

void RemoteDesktopPortal::onPortalGone() {
    if (m_session.isEmpty() && !m_asking)
        return;
    // Sessions and dialogs end with the portal, without a word to us.
    dropSession("the desktop portal went away with the RemoteDesktop session; Return copies only");
}

void RemoteDesktopPortal::onPortalBack() {
    if (!m_granted && !m_asking && hasRestoreToken())
        requestAccess();
}

void RemoteDesktopPortal::dropSession(const char* line) {
    qCWarning(log::paste, "%s", line);
    if (!m_session.isEmpty())
        m_bus.disconnect(DesktopPortalRequest::kService, m_session, kSessionInterface,
                         QStringLiteral("Closed"), this, SLOT(onSessionClosed()));
    m_session.clear();
    if (m_attempt)
        m_attempt.release()->deleteLater();
    setGranted(false);
    setAsking(false);
}

void RemoteDesktopPortal::closeSession() {
    if (m_session.isEmpty())
        return;
    m_bus.disconnect(DesktopPortalRequest::kService, m_session, kSessionInterface,
                     QStringLiteral("Closed"), this, SLOT(onSessionClosed()));
    m_bus.call(QDBusMessage::createMethodCall(DesktopPortalRequest::kService, m_session,
                                              kSessionInterface, QStringLiteral("Close")),
               QDBus::NoBlock);
    m_session.clear();
}

void RemoteDesktopPortal::setGranted(bool granted) {
    if (granted == m_granted)
        return;
    m_granted = granted;
    emit grantedChanged(granted);
    emit stateChanged();
}

void RemoteDesktopPortal::setAsking(bool asking) {
    if (asking == m_asking)
        return;
    m_asking = asking;
    emit stateChanged();
}

bool RemoteDesktopPortal::post(PasteChord chord) {
    if (!m_granted)
        return false;
    const int key = chord == PasteChord::shiftInsert ? kInsert : kV;
    std::vector<int> modifiers;
    if (chord != PasteChord::shiftInsert)
        modifiers.push_back(kControl);
    if (chord != PasteChord::controlV)
        modifiers.push_back(kShift);
    for (const int modifier : modifiers)
        m_keys.push_back({modifier, 1});
    m_keys.push_back({key, 1});
    m_keys.push_back({key, 0});
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        m_keys.push_back({*it, 0});
    if (!m_sending)
        sendNextKey();
    return true;
}

void RemoteDesktopPortal::sendNextKey() {
    m_sending = !m_keys.empty() && !m_session.isEmpty();
    if (!m_sending) {
        m_keys.clear();
        return;
    }
    const auto [keysym, state] = m_keys.front();
    m_keys.pop_front();
    QDBusMessage message =
        QDBusMessage::createMethodCall(DesktopPortalRequest::kService, DesktopPortalRequest::kPath,
                                       kInterface, QStringLiteral("NotifyKeyboardKeysym"));
    message << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariantMap() << keysym << state;
    // The portal handles each call on a thread of its own, so calls sent together may reach
    // the desktop in any order (V before Control types a "v"). It passes a key on before it
    // answers, so the next key waits for the answer to this one.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (finished->isError()) {
                    qCWarning(log::paste, "the RemoteDesktop portal took no key: %s",
                              qUtf8Printable(finished->error().message()));
                    m_keys.clear();
                }
                sendNextKey();
            });
}

} // namespace varnet
