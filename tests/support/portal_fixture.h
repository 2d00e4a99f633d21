#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace varnet::test {

// A private session bus with the real desktop portal front end (xdg-desktop-portal) in front
// of a back end of the test's own: a program that implements the desktop's side
// (org.freedesktop.impl.portal.*) and stands in for the dialogs a user would answer. The
// front end finds the back end through a .portal file in a folder of ours, chosen for the
// desktop name "varnettest"; the permission store (where the front end keeps restore data) is
// started on demand by the bus. Nothing else on the bus can be started, so a test without
// the front end sees no portal at all. Everything dies with the test process.
class PortalFixture {
public:
    static inline const QString kBackendName =
        QStringLiteral("org.freedesktop.impl.portal.desktop.varnettest");

    PortalFixture();
    ~PortalFixture();

    // The private bus alone; false with the reason in error.
    bool startBus(QString* error);
    // The back end (registered as kBackendName, which is passed as its first argument) for
    // the given impl interfaces, then the front end; waits until both own their names.
    bool startPortal(const QString& backendProgram, const QStringList& backendArguments,
                     const QStringList& interfaces, QString* error);
    // Ends the back end and the front end (the bus stays), as a desktop session restarting
    // its portal would.
    void stopPortal();

    // DBUS_SESSION_BUS_ADDRESS and XDG_CURRENT_DESKTOP for clients of the portal.
    QProcessEnvironment environment() const;
    QString busAddress() const { return m_address; }
    // What the back end printed so far, and a wait for a line of it.
    QString backendOutput();
    bool waitForBackend(const QString& text, int timeoutMs = 15000);
    // Writes a line to the back end's stdin (a back end that takes commands there).
    void tellBackend(const QString& line);

private:
    bool waitForName(const QString& name, int timeoutMs);
    std::unique_ptr<QProcess> start(const QString& program, const QStringList& arguments,
                                    QProcess::ProcessChannelMode mode);

    QTemporaryDir m_dir;
    QString m_address;
    QByteArray m_backendOutput;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_backend;
    std::unique_ptr<QProcess> m_frontend;
};

} // namespace varnet::test
