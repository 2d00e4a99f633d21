#include "platform/linux/remote_desktop_portal.h"

#include "core/logging.h"
#include "core/private_folder.h"
#include "platform/linux/desktop_portal_request.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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

QString readToken(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A token is a UUID; anything else in the file is not one.
    const QString token = QString::fromUtf8(file.read(128)).trimmed();
    return token.size() <= 64 ? token : QString();
}

bool writeToken(const QString& path, const QString& token) {
    if (!privateFolder::ensure(QFileInfo(path).path()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(token.toUtf8() + '\n');
    return file.commit();
}

} // namespace

RemoteDesktopPortal::RemoteDesktopPortal(QDBusConnection bus, QString tokenFile, Timeouts timeouts,
                                         QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_tokenFile(std::move(tokenFile)),
      m_timeouts(timeouts) {}

RemoteDesktopPortal::~RemoteDesktopPortal() {
    closeSession();
}

bool RemoteDesktopPortal::hasRestoreToken() const {
    return !readToken(m_tokenFile).isEmpty();
}

void RemoteDesktopPortal::requestAccess() {
    if (m_granted || m_asking)
        return;
    m_asking = true;
    const QString token = DesktopPortalRequest::newToken();
    DesktopPortalRequest::call(
        m_bus, kInterface, QStringLiteral("CreateSession"), {},
        {{QStringLiteral("session_handle_token"), token}}, this,
        [this](const DesktopPortalRequest::Answer& answer) {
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
    if (const QString token = readToken(m_tokenFile); !token.isEmpty())
        options.insert(QStringLiteral("restore_token"), token);
    DesktopPortalRequest::call(
        m_bus, kInterface, QStringLiteral("SelectDevices"),
        {QVariant::fromValue(QDBusObjectPath(m_session))}, options, this,
        [this](const DesktopPortalRequest::Answer& answer) {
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
        {QVariant::fromValue(QDBusObjectPath(m_session)), QString()}, {}, this,
        [this](const DesktopPortalRequest::Answer& answer) {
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
            if (!token.isEmpty() && !writeToken(m_tokenFile, token))
                qCWarning(log::paste, "could not keep the RemoteDesktop restore token in %s",
                          qUtf8Printable(m_tokenFile));
            m_asking = false;
            qCInfo(log::paste, "keyboard access through the RemoteDesktop portal granted");
            setGranted(true);
        },
        m_timeouts.dialog);
}

void RemoteDesktopPortal::fail(const QString& line) {
    qCWarning(log::paste, "%s", qUtf8Printable(line));
    closeSession();
    m_asking = false;
    setGranted(false);
}

void RemoteDesktopPortal::onSessionClosed() {
    qCWarning(log::paste, "the desktop ended the RemoteDesktop session; Return copies only");
    m_bus.disconnect(DesktopPortalRequest::kService, m_session, kSessionInterface,
                     QStringLiteral("Closed"), this, SLOT(onSessionClosed()));
    m_session.clear();
    m_asking = false;
    setGranted(false);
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
}

bool RemoteDesktopPortal::post(PasteChord chord) {
    if (!m_granted)
        return false;
    std::vector<int> modifiers{kControl};
    if (chord == PasteChord::controlShiftV)
        modifiers.push_back(kShift);
    const auto send = [this](int keysym, uint state) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            DesktopPortalRequest::kService, DesktopPortalRequest::kPath, kInterface,
            QStringLiteral("NotifyKeyboardKeysym"));
        message << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariantMap() << keysym
                << state;
        // Messages on one connection arrive in order; no answer is awaited.
        m_bus.send(message);
    };
    for (const int key : modifiers)
        send(key, 1);
    send(kV, 1);
    send(kV, 0);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        send(*it, 0);
    return true;
}

} // namespace varnet
