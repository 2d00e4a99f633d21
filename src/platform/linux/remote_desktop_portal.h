#pragma once

#include "platform/synthetic_keys.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <chrono>
#include <deque>
#include <memory>
#include <utility>

namespace varnet {

// Paste chords through the desktop portal's RemoteDesktop interface (KDE Plasma, GNOME): a
// session with the keyboard only, granted by the user in the desktop's own dialog, then the
// chord's keys as keysyms, which the desktop types in whatever layout is active.
//
// The grant is asked for with requestAccess(), never on a paste, and nothing waits for it:
// until the desktop answers isGranted() is false. The desktop's restore token is kept in a
// private file so that the next launch gets the session back without asking again. When the
// portal leaves the bus (the desktop's session restarting) the grant goes with it, and comes
// back through the token once the portal is there again.
class RemoteDesktopPortal : public QObject, public SyntheticKeys {
    Q_OBJECT
public:
    struct Timeouts {
        // For the steps that need no user: creating the session, choosing the device.
        std::chrono::milliseconds call{std::chrono::seconds(10)};
        // For the dialog the user answers.
        std::chrono::milliseconds dialog{std::chrono::minutes(2)};
    };

    // tokenFile: where the restore token is kept (created private, 0600 in a 0700 folder).
    RemoteDesktopPortal(QDBusConnection bus, QString tokenFile, Timeouts timeouts,
                        QObject* parent = nullptr);
    ~RemoteDesktopPortal() override;

    // Whether the desktop portal on the bus offers RemoteDesktop; asks it and waits for the
    // answer, a second at the most (an absent portal answers at once).
    static bool offered(const QDBusConnection& bus);

    bool isGranted() const { return m_granted; }
    bool isAsking() const { return m_asking; }
    bool hasRestoreToken() const;
    // Starts a session unless one is granted or being asked for; the desktop shows its dialog
    // unless a restore token brings the earlier grant back.
    void requestAccess();
    // False when no session is granted; the keys go out one after the other without the
    // caller waiting.
    bool post(PasteChord chord) override;

signals:
    void grantedChanged(bool granted);
    // The grant or the asking changed: the desktop answered, or was asked.
    void stateChanged();

private slots:
    void onSessionClosed();
    void onPortalGone();
    void onPortalBack();

private:
    void selectDevices();
    void start();
    void fail(const QString& line);
    void setGranted(bool granted);
    void setAsking(bool asking);
    void closeSession();
    void dropSession(const char* line);
    void sendNextKey();

    // The asking's steps answer through this: a failed or abandoned asking deletes it, so
    // an answer that comes afterwards is dropped instead of granting late.
    std::unique_ptr<QObject> m_attempt;
    QDBusConnection m_bus;
    QString m_tokenFile;
    Timeouts m_timeouts;
    QString m_session;
    bool m_asking = false;
    bool m_granted = false;
    // Keys (keysym, pressed) waiting for the one before them to be taken.
    std::deque<std::pair<int, uint>> m_keys;
    bool m_sending = false;
};

} // namespace varnet
