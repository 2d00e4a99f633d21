#pragma once

#include "ui/windows/permission_onboarding_view.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace varnet {

class InputTrust;
class PasteService;

// Explains why pasting into other applications needs the input permission, asks the desktop for
// it, and watches once a second for the answer to change while its window is on screen. The
// window is built on first show and reused.
class PermissionOnboardingController : public QObject {
    Q_OBJECT
public:
    static constexpr int kWatchIntervalMs = 1000;

    // waylandSession: the desktop grants the permission in a dialog of its own, which
    // "Open System Settings" starts; on X11 it is the X server's XTEST extension.
    PermissionOnboardingController(PasteService& pasteService, InputTrust& trust,
                                   bool waylandSession, QObject* parent = nullptr);
    ~PermissionOnboardingController() override;

    // Brings the window to the front. Only the first show reads the permission and starts the
    // watch; a later one shows the window as it was.
    void show();
    // Stops the watch, has the paste service ask again and hides the window.
    void dismiss();
    // "Open System Settings": asks the desktop for the permission and watches again.
    void openSettings();
    // How to bind the panel in this desktop, shown where the session offers no global
    // shortcut; none hides it.
    void setBindingSteps(const QStringList& steps);

    PermissionOnboardingView* window() const { return m_window.data(); }
    bool isGranted() const { return m_isGranted; }
    bool isWatching() const { return m_watch.isActive(); }

private:
    void startPolling();
    void check();

    PasteService& m_pasteService;
    InputTrust& m_trust;
    bool m_waylandSession;
    QStringList m_bindingSteps;
    QPointer<PermissionOnboardingView> m_window;
    QTimer m_watch;
    bool m_isGranted = false;
};

} // namespace varnet
