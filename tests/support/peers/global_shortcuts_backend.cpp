// A desktop's GlobalShortcuts portal back end (org.freedesktop.impl.portal.GlobalShortcuts) for
// the real portal front end on a private session bus. It stands in for the desktop's dialog
// and says on stdout what it was asked: "create-session", "bind <id> <preferred trigger>",
// "request-closed", "session-closed". A line "activate <id> [<token>]" on stdin presses that
// shortcut in every session that bound it, with the activation token when one is given.
// Usage: global_shortcuts_backend <bus name> [--answer grant|refuse|never] [--delay-ms N]
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QMap>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {

const QString kImpl = QStringLiteral("org.freedesktop.impl.portal.GlobalShortcuts");
const QString kRoot = QStringLiteral("/org/freedesktop/portal/desktop");

void say(const QString& line) {
    std::printf("%s\n", qUtf8Printable(line));
    std::fflush(stdout);
}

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
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: global_shortcuts_backend <bus name> [--answer ...]\n");
        return 2;
    }
    Backend backend;
    for (int i = 2; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QStringLiteral("--answer"))
            backend.answer = arguments[i + 1];
        else if (arguments[i] == QStringLiteral("--delay-ms"))
            backend.delayMs = arguments[i + 1].toInt();
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject(kRoot, &backend, QDBusConnection::SubPath) ||
        !bus.registerService(arguments[1])) {
        std::fprintf(stderr, "could not register %s\n", qPrintable(arguments[1]));
        return 1;
    }
    // Presses come as lines on stdin.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, int(n));
        for (int end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            if (line.startsWith(QStringLiteral("activate ")))
                backend.activate(bus, line.mid(9).section(' ', 0, 0),
                                 line.mid(9).section(' ', 1, 1));
        }
    });
    say(QStringLiteral("ready"));
    return QCoreApplication::exec();
}
