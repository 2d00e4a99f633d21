#pragma once

#include "platform/synthetic_keys.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <chrono>

namespace varnet {

// Paste chords through the desktop portal's RemoteDesktop interface (KDE Plasma, GNOME): a
// session with the keyboard only, granted by the user in the desktop's own dialog, then the
// chord's keys as keysyms, which the desktop types in whatever layout is active.
//
// The grant is asked for with requestAccess(), never on a paste, and nothing waits for it:
// until the desktop answers isGranted() is false. The desktop's restore token is kept in a
// private file so that the next launch gets the session back without asking again.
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

    bool isGranted() const { return m_granted; }
    bool isAsking() const { return m_asking; }
    bool hasRestoreToken() const;
    // Starts a session unless one is granted or being asked for; the desktop shows its dialog
    // unless a restore token brings the earlier grant back.
    void requestAccess();
    // False when no session is granted; the keys go out without waiting for an answer.
    bool post(PasteChord chord) override;

signals:
    void grantedChanged(bool granted);

private slots:
    void onSessionClosed();

private:
    void selectDevices();
    void start();
    void fail(const QString& line);
    void setGranted(bool granted);
    void closeSession();

    QDBusConnection m_bus;
    QString m_tokenFile;
    Timeouts m_timeouts;
    QString m_session;
    bool m_asking = false;
    bool m_granted = false;
};

} // namespace varnet
