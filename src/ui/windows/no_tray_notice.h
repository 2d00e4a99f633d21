#pragma once

#include "ui/common/shortcut_binding.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace varnet {

class Autostart;
class NoTrayView;
class Settings;

// Once, on a start where the desktop has no tray: a window that says how to open the history
// without one and offers "Launch at Login". The desktop gets a moment first, as a tray host
// started with the session may come up after Varnet.
class NoTrayNotice : public QObject {
    Q_OBJECT
public:
    static constexpr int kTrayGraceMs = 3000;

    NoTrayNotice(Settings& settings, Autostart& launchAtLogin, QObject* parent = nullptr);
    ~NoTrayNotice() override;

    // After the grace period, when there is still no tray and the window was never shown.
    void checkAfterLaunch(int graceMs = kTrayGraceMs);
    // Shows the window (built on first use) with the current state.
    void show();
    void dismiss();

    // Whether a tray host is there; the toolkit's answer unless replaced.
    std::function<bool()> trayAvailable;
    // Where the global shortcut stands; in force while unset.
    std::function<shortcutBinding::Status()> shortcutStatus;
    NoTrayView* window() const;

private:
    void decide();

    Settings& m_settings;
    Autostart& m_launchAtLogin;
    QPointer<NoTrayView> m_window;
};

} // namespace varnet
