// A desktop's GlobalShortcuts portal back end (org.freedesktop.impl.portal.GlobalShortcuts) for
// the real portal front end on a private session bus. It stands in for the desktop's dialog
// and says on stdout what it was asked: "create-session", "bind <id> <preferred trigger>",
// "request-closed", "session-closed". A line "activate <id> [<token>]" on stdin presses that
// shortcut in every session that bound it, with the activation token when one is given.
// Usage: global_shortcuts_backend <bus name> [--answer grant|refuse|never] [--delay-ms N]
#include "portal_backend.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QMap>
#include <QTimer>

namespace {

const QString kImpl = QStringLiteral("org.freedesktop.impl.portal.GlobalShortcuts");
const QString kRoot = QStringLiteral("/org/freedesktop/portal/desktop");

using portalBackend::say;

struct Shortcut {
    QString id;
    QVariantMap options;
};

QDBusArgument& operator<<(QDBusArgument& argument, const Shortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.options;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Shortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.options;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(Shortcut)

namespace {

class Backend : public QDBusVirtualObject {
public:
    QString answer = QStringLiteral("grant");
    int delayMs = 0;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        if (member == QStringLiteral("Close")) {
            const bool session = m_sessions.remove(message.path()) > 0;
            say(session ? QStringLiteral("session-closed") : QStringLiteral("request-closed"));
            bus.send(message.createReply());
            return true;
        }
        if (message.interface() != kImpl)
            return false;
        if (member == QStringLiteral("CreateSession")) {
            m_sessions.insert(qvariant_cast<QDBusObjectPath>(args.value(1)).path(), {});
            say(QStringLiteral("create-session"));
            reply(message, bus, 0, {});
            return true;
        }
        if (member != QStringLiteral("BindShortcuts"))
            return false;
        const QString session = qvariant_cast<QDBusObjectPath>(args.value(1)).path();
        const auto shortcuts = qdbus_cast<QList<Shortcut>>(args.value(2));
        QList<Shortcut> bound;
        for (const Shortcut& shortcut : shortcuts) {
            const QString trigger =
                shortcut.options.value(QStringLiteral("preferred_trigger")).toString();
            say(QStringLiteral("bind %1 %2").arg(shortcut.id, trigger));
            bound << Shortcut{shortcut.id,
                              {{QStringLiteral("description"),
                                shortcut.options.value(QStringLiteral("description"))},
                               {QStringLiteral("trigger_description"), trigger}}};
        }
        if (answer == QStringLiteral("never")) {
            message.setDelayedReply(true);
            return true;
        }
        const uint response = answer == QStringLiteral("grant") ? 0 : 1;
        if (response == 0 && m_sessions.contains(session))
            for (const Shortcut& shortcut : bound)
                m_sessions[session] << shortcut.id;
        const QVariantMap results{{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}};
        if (delayMs <= 0) {
            reply(message, bus, response, response == 0 ? results : QVariantMap());
            return true;
        }
        message.setDelayedReply(true);
        QTimer::singleShot(delayMs, [message, bus, response, results] {
            reply(message, bus, response, response == 0 ? results : QVariantMap());
        });
        return true;
    }

    void activate(const QDBusConnection& bus, const QString& id, const QString& token) {
        for (auto it = m_sessions.cbegin(); it != m_sessions.cend(); ++it) {
            if (!it.value().contains(id))
                continue;
            QDBusMessage signal =
                QDBusMessage::createSignal(kRoot, kImpl, QStringLiteral("Activated"));
            QVariantMap options;
            if (!token.isEmpty())
                options.insert(QStringLiteral("activation_token"), token);
            signal.setArguments(
                {QVariant::fromValue(QDBusObjectPath(it.key())), id, qulonglong(1), options});
            QDBusConnection(bus).send(signal);
            say(QStringLiteral("activated %1").arg(id));
        }
    }

private:
    static void reply(const QDBusMessage& message, const QDBusConnection& bus, uint response,
                      const QVariantMap& results) {
        QDBusConnection(bus).send(message.createReply({response, results}));
    }

    // The shortcut ids bound in each open session.
    QMap<QString, QStringList> m_sessions;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();
    Backend backend;
    // Presses come as lines on stdin.
    return portalBackend::run("global_shortcuts_backend", backend, backend.answer, backend.delayMs,
                              [&backend](const QDBusConnection& bus, const QString& line) {
                                  if (line.startsWith(QStringLiteral("activate ")))
                                      backend.activate(bus, line.mid(9).section(' ', 0, 0),
                                                       line.mid(9).section(' ', 1, 1));
                              });
}
