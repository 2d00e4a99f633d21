// The desktop portal's appearance setting on the session bus: answers Read for
// org.freedesktop.appearance color-scheme with the scheme given (1 dark, 2 light), and on each line
// read from stdin announces the scheme written there through SettingChanged. Prints "ready".
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

// An adaptor on an otherwise empty root object serves the portal's Settings interface. main
// registers that object at the desktop path and takes the portal's well-known name, so session bus
// clients reach Read here. m_scheme holds the current scheme: change overwrites it before
// broadcasting, so a Read after a change already sees the new value. Standard input drives change
// through a socket notifier until it ends.
class Settings : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    Settings(QObject* parent, uint scheme) : QDBusAbstractAdaptor(parent), m_scheme(scheme) {}
    void change(uint scheme) {
        m_scheme = scheme;
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(scheme));
        QDBusConnection::sessionBus().send(signal);
    }

public slots:
    QDBusVariant Read(const QString& group, const QString& key, const QDBusMessage& message) {
        // Any other group or key gets a NotFound error naming the key.
        if (group != QStringLiteral("org.freedesktop.appearance") ||
            key != QStringLiteral("color-scheme")) {
            QDBusConnection::sessionBus().send(message.createErrorReply(
                QStringLiteral("org.freedesktop.portal.Error.NotFound"), key));
            return {};
        }
        // Read answers with the value wrapped once more, as the portal does.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(m_scheme)));
    }

private:
    uint m_scheme;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QObject root;
    // The scheme comes from the first argument, 1 when none is given; text that is not a number
    // parses as 0.
    auto* settings = new Settings(&root, argc > 1 ? QByteArray(argv[1]).toUInt() : 1);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &root) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "could not register the portal\n");
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[32] = {};
        // At most 31 bytes, so the zeroed buffer stays terminated; a line "2\n" trims to 2.
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
        // End of input or an error disables the notifier, which would otherwise keep firing on the
        // finished descriptor.
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        settings->change(QByteArray(line).trimmed().toUInt());
    });
    // Printed only after the object and name are registered, so a test waiting for it can call
    // Read at once.
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

#include "appearance_portal.moc"
