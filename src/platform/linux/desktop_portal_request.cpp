#include "platform/linux/desktop_portal_request.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QRandomGenerator>
#include <atomic>

namespace varnet {

namespace {
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
}

QString DesktopPortalRequest::newToken() {
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("varnet%1_%2")
        .arg(++counter)
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

QString DesktopPortalRequest::objectPath(const QDBusConnection& bus, const QString& kind,
                                         const QString& token) {
    // ":1.42" becomes "1_42".
    QString sender = bus.baseService();
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("%1/%2/%3/%4").arg(kPath, kind, sender, token);
}

DesktopPortalRequest::DesktopPortalRequest(const QDBusConnection& bus, QObject* context, Done done)
    : QObject(context), m_bus(bus), m_done(std::move(done)) {
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        // Closing tells the desktop to take its dialog down; a later answer finds no one.
        if (!m_path.isEmpty())
            m_bus.call(QDBusMessage::createMethodCall(kService, m_path, kRequestInterface,
                                                      QStringLiteral("Close")),
                       QDBus::NoBlock);
        finish({failed, {}, QStringLiteral("the desktop portal did not answer in time"), true});
    });
}

void DesktopPortalRequest::call(const QDBusConnection& bus, const QString& interface,
                                const QString& method, const QVariantList& arguments,
                                QVariantMap options, QObject* context, Done done,
                                std::chrono::milliseconds timeout) {
    auto* request = new DesktopPortalRequest(bus, context, std::move(done));
    if (!bus.isConnected()) {
        request->finish({failed, {}, QStringLiteral("no session bus")});
        return;
    }
    const QString token = newToken();
    options.insert(QStringLiteral("handle_token"), token);
    request->watch(objectPath(bus, QStringLiteral("request"), token));
    request->m_timeout.start(timeout);

    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, interface, method);
    message.setArguments(QVariantList(arguments) << options);
    auto* pending = new QDBusPendingCallWatcher(
        bus.asyncCall(message, int(std::chrono::milliseconds(timeout).count())), request);
    connect(pending, &QDBusPendingCallWatcher::finished, request,
            [request](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *call;
                if (reply.isError()) {
                    request->finish({failed, {}, reply.error().message()});
                    return;
                }
                // Portals older than the handle token choose a path of their own.
                const QString path = reply.value().path();
                if (path != request->m_path)
                    request->watch(path);
            });
}

void DesktopPortalRequest::watch(const QString& path) {
    if (!m_path.isEmpty())
        m_bus.disconnect(kService, m_path, kRequestInterface, QStringLiteral("Response"), this,
                         SLOT(onResponse(uint, QVariantMap)));
    m_path = path;
    // Only the portal itself may answer: the bus matches the sender against the owner of its
    // well-known name, so another client cannot forge a grant.
    m_bus.connect(kService, m_path, kRequestInterface, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap)));
}

void DesktopPortalRequest::onResponse(uint response, const QVariantMap& results) {
    finish({response, results, {}});
}

void DesktopPortalRequest::finish(const Answer& answer) {
    if (m_finished)
        return;
    m_finished = true;
    m_timeout.stop();
    if (!m_path.isEmpty())
        m_bus.disconnect(kService, m_path, kRequestInterface, QStringLiteral("Response"), this,
                         SLOT(onResponse(uint, QVariantMap)));
    const Done done = std::move(m_done);
    deleteLater();
    if (done)
        done(answer);
}

} // namespace varnet
