#pragma once

#include <QDBusMessage>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace varnet {

// Calls on the running application over the session bus.
class InstanceClient {
public:
    struct Reply {
        enum class Status {
            done,
            // The call reached the application, which refused it (message says why).
            refused,
            // The id named no item.
            noSuchItem,
            // No application answers under the name (not running, or on another bus).
            unreachable,
            // The name is owned but our object or interface is not there: an application
            // still starting, or already quitting.
            absent,
            // There is no session bus to ask on.
            noBus,
        };
        Status status = Status::done;
        QString message;
        bool ok() const { return status == Status::done; }
    };

    // A connection of its own to the session bus, closed again when the client goes, so that
    // nothing of the bus is left running when the command ends.
    InstanceClient();
    ~InstanceClient();
    InstanceClient(const InstanceClient&) = delete;
    InstanceClient& operator=(const InstanceClient&) = delete;

    // Calls a method of our interface and waits for its answer. With startIfNeeded the bus may
    // start the application through its service file when it is not running.
    Reply call(const QString& method, const QVariantList& arguments = {},
               bool startIfNeeded = false) const;
    // Asks the running application to show its panel, as a second start does; never starts it.
    Reply activate() const;
    // Runs one of the application's actions ("toggle", "show"), starting it when needed.
    Reply activateAction(const QString& name) const;
    // What org.freedesktop.Application calls the platform data of a request: the activation
    // token this process was started with (XDG_ACTIVATION_TOKEN on Wayland, DESKTOP_STARTUP_ID
    // on X11), so that the window the request opens may take the focus.
    static QVariantMap platformData();

private:
    Reply send(const QDBusMessage& message) const;

    QString m_name;
};

} // namespace varnet
