#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <chrono>
#include <functional>

namespace varnet {

// One call of an org.freedesktop.portal interface that answers through a Request object: the
// call returns at once with the request's object path, and the answer comes later in the
// request's Response signal (after the user answered the desktop's dialog, for instance).
//
// The signal is subscribed at the path the portal will choose (from our unique bus name and a
// fresh handle token) before the call goes out, so a fast answer is never missed. An answer
// that does not come within the time-out counts as a failure and the request is closed, so
// nothing waits for ever. Everything happens on the calling thread's event loop; nothing
// blocks.
class DesktopPortalRequest : public QObject {
    Q_OBJECT
public:
    // The Response signal's codes, and what this helper adds for calls that got no answer.
    enum Response : uint {
        success = 0,
        cancelled = 1, // the user dismissed the dialog
        failed = 2,    // the desktop ended the request, the call failed, or it timed out
    };
    struct Answer {
        uint response = failed;
        QVariantMap results;
        // Why a failed call got no answer (a D-Bus error, the time-out); empty otherwise.
        QString error;
        // The failure is the time-out: a portal may be there, only slow.
        bool timedOut = false;
        bool succeeded() const { return response == success; }
    };
    using Done = std::function<void(const Answer&)>;

    static inline const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

    // Calls interface.method on the desktop portal with the arguments followed by the options
    // (which get a "handle_token"). done runs once, on this thread, unless the context object
    // is destroyed first. The request deletes itself after answering.
    static void call(const QDBusConnection& bus, const QString& interface, const QString& method,
                     const QVariantList& arguments, QVariantMap options, QObject* context,
                     Done done, std::chrono::milliseconds timeout);

    // A token unique within this process, usable as a handle or session handle token.
    static QString newToken();
    // The object path the portal gives a request (or session) with this token for this bus
    // connection: /org/freedesktop/portal/desktop/<kind>/<sender>/<token>.
    static QString objectPath(const QDBusConnection& bus, const QString& kind,
                              const QString& token);

private slots:
    void onResponse(uint response, const QVariantMap& results);

private:
    DesktopPortalRequest(const QDBusConnection& bus, QObject* context, Done done);
    void watch(const QString& path);
    void finish(const Answer& answer);

    QDBusConnection m_bus;
    QString m_path;
    Done m_done;
    QTimer m_timeout;
    bool m_finished = false;
};

} // namespace varnet
