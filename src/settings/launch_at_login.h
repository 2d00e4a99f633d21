#pragma once

#include "platform/autostart.h"

#include <QString>

namespace varnet {

// Launch at login through the XDG autostart entry
// $XDG_CONFIG_HOME/autostart/org.varnet.Varnet.desktop; whether it is on is read from that file.
class LaunchAtLogin : public Autostart {
public:
    // The entry for the running executable at its standard place.
    LaunchAtLogin();
    LaunchAtLogin(QString entryPath, QString executable);

    static QString defaultEntryPath();

    QString entryPath() const { return m_entryPath; }
    // On when the entry exists and is not hidden (Hidden=true turns an entry off).
    bool isEnabled() const override;
    // Writes or removes the entry; throws Error when that fails and leaves nothing half-written.
    void setEnabled(bool enabled) override;

    // The entry's text: a desktop entry that starts the executable.
    static QByteArray entryText(const QString& executable);

private:
    QString m_entryPath;
    QString m_executable;
};

} // namespace varnet
