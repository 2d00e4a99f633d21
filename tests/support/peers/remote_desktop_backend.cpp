// A desktop's RemoteDesktop portal back end (org.freedesktop.impl.portal.RemoteDesktop) for
// the real portal front end on a private session bus. It stands in for the desktop's dialog
// and says on stdout what it was asked: "create-session", "select-devices types=<u>
// persist=<u> restored=<yes|no>", "dialog" (the user would be asked now), "start restored"
// (a restore token was honoured, no dialog), "keysym <hex> <state>", "request-closed",
// "session-closed". With --answer wait the dialog stays open until a line "answer grant" or
// "answer refuse" arrives on stdin, as a user taking their time would.
// Usage: remote_desktop_backend <bus name> [--answer grant|refuse|never|wait] [--delay-ms N]
#include "portal_backend.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSet>
#include <QTimer>
#include <utility>

namespace {

const QString kImpl = QStringLiteral("org.freedesktop.impl.portal.RemoteDesktop");
const QString kRoot = QStringLiteral("/org/freedesktop/portal/desktop");

using portalBackend::say;

class Backend : public QDBusVirtualObject {
public:
    QString answer = QStringLiteral("grant");
    int delayMs = 0;

    QString introspect(const QString& path) const override {
        if (path != kRoot)
            return {};
        return QStringLiteral(
            "<interface name=\"org.freedesktop.impl.portal.RemoteDesktop\">"
            "<method name=\"CreateSession\"><arg type=\"o\" direction=\"in\"/>"
            "<arg type=\"o\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"a{sv}\" direction=\"in\"/><arg type=\"u\" direction=\"out\"/>"
            "<arg type=\"a{sv}\" direction=\"out\"/></method>"
            "<property name=\"AvailableDeviceTypes\" type=\"u\" access=\"read\"/>"
            "<property name=\"version\" type=\"u\" access=\"read\"/>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        if (message.interface() == QStringLiteral("org.freedesktop.DBus.Properties")) {
            QVariantMap all{{QStringLiteral("AvailableDeviceTypes"), 7u},
                            {QStringLiteral("version"), 2u}};
            if (member == QStringLiteral("GetAll"))
                bus.send(message.createReply(QVariant::fromValue(all)));
            else if (member == QStringLiteral("Get") && args.size() == 2)
                bus.send(message.createReply(
                    QVariant::fromValue(QDBusVariant(all.value(args[1].toString())))));
            else
                return false;
            return true;
        }
        if (member == QStringLiteral("Close")) {
            // The front end closing a request that is still open, or a session.
            const bool session = m_sessions.remove(message.path());
            say(session ? QStringLiteral("session-closed") : QStringLiteral("request-closed"));
            bus.send(message.createReply());
            return true;
        }
        if (message.interface() != kImpl)
            return false;
        if (member == QStringLiteral("CreateSession")) {
            m_sessions.insert(qvariant_cast<QDBusObjectPath>(args.value(1)).path());
            say(QStringLiteral("create-session"));
            reply(message, bus, 0, {});
        } else if (member == QStringLiteral("SelectDevices")) {
            const QVariantMap options = qdbus_cast<QVariantMap>(args.value(3));
            const bool restored = options.contains(QStringLiteral("restore_data"));
            m_restored = restored;
            say(QStringLiteral("select-devices types=%1 persist=%2 restored=%3")
                    .arg(options.value(QStringLiteral("types")).toUInt())
                    .arg(options.value(QStringLiteral("persist_mode")).toUInt())
                    .arg(restored ? "yes" : "no"));
            reply(message, bus, 0, {});
        } else if (member == QStringLiteral("Start")) {
            if (m_restored) {
                say(QStringLiteral("start restored"));
                reply(message, bus, 0, granted());
                return true;
            }
            say(QStringLiteral("dialog"));
            if (answer == QStringLiteral("never")) {
                message.setDelayedReply(true);
                return true;
            }
            if (answer == QStringLiteral("wait")) {
                message.setDelayedReply(true);
                m_waiting.push_back(message);
                return true;
            }
            const uint response = answer == QStringLiteral("grant") ? 0 : 1;
            const QVariantMap results = response == 0 ? granted() : QVariantMap();
            if (delayMs <= 0) {
                reply(message, bus, response, results);
                return true;
            }
            message.setDelayedReply(true);
            QTimer::singleShot(delayMs, [message, bus, response, results, this] {
                reply(message, bus, response, results);
            });
        } else if (member == QStringLiteral("NotifyKeyboardKeysym")) {
            say(QStringLiteral("keysym 0x%1 %2")
                    .arg(args.value(2).toInt(), 0, 16)
                    .arg(args.value(3).toUInt()));
            bus.send(message.createReply());
        } else {
            return false;
        }
        return true;
    }

    // The user's answer to the dialogs left open with --answer wait.
    void answerWaiting(const QDBusConnection& bus, bool grant) {
        for (const QDBusMessage& message : std::exchange(m_waiting, {}))
            reply(message, bus, grant ? 0 : 1, grant ? granted() : QVariantMap());
    }

private:
    static QVariantMap granted() {
        // The data a desktop keeps to restore the grant; the front end swaps it for a token.
        QVariantMap results{{QStringLiteral("devices"), 1u}, {QStringLiteral("persist_mode"), 2u}};
        QDBusArgument data;
        data.beginStructure();
        data << QStringLiteral("varnet-test") << 1u
             << QDBusVariant(QStringLiteral("keyboard granted"));
        data.endStructure();
        results.insert(QStringLiteral("restore_data"), QVariant::fromValue(data));
        return results;
    }
    static void reply(const QDBusMessage& message, const QDBusConnection& bus, uint response,
                      const QVariantMap& results) {
        QDBusConnection(bus).send(message.createReply({response, results}));
    }

    QSet<QString> m_sessions;
    QList<QDBusMessage> m_waiting;
    bool m_restored = false;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Backend backend;
    return portalBackend::run(
        "remote_desktop_backend", backend, backend.answer, backend.delayMs,
        [&backend](const QDBusConnection& bus, const QString& line) {
            if (line == QStringLiteral("answer grant") || line == QStringLiteral("answer refuse"))
                backend.answerWaiting(bus, line.endsWith(QStringLiteral("grant")));
        });
}
