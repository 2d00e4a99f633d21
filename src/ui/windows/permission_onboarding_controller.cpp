#include "ui/windows/permission_onboarding_controller.h"

#include "paste/accessibility_permission.h"
#include "paste/paste_service.h"
#include "ui/common/window_placement.h"
#include "ui/windows/permission_onboarding_view.h"

namespace varnet {

PermissionOnboardingController::PermissionOnboardingController(PasteService& pasteService,
                                                               InputTrust& trust,
                                                               bool waylandSession, QObject* parent)
    : QObject(parent), m_pasteService(pasteService), m_trust(trust),
      m_waylandSession(waylandSession) {
    m_watch.setInterval(kWatchIntervalMs);
    connect(&m_watch, &QTimer::timeout, this, &PermissionOnboardingController::check);
}

PermissionOnboardingController::~PermissionOnboardingController() {
    delete m_window.data();
}

void PermissionOnboardingController::show() {
    if (m_window) {
        windowPlacement::present(*m_window);
        return;
    }
    m_isGranted = accessibilityPermission::check(m_trust);
    m_window = new PermissionOnboardingView(m_waylandSession);
    m_window->setBindingSteps(m_bindingSteps);
    const QPointer<PermissionOnboardingController> self(this);
    connect(m_window, &PermissionOnboardingView::openSettingsClicked, this, [self] {
        if (self)
            self->openSettings();
    });
    for (auto signal :
         {&PermissionOnboardingView::skipClicked, &PermissionOnboardingView::doneClicked})
        connect(m_window, signal, this, [self] {
            if (self)
                self->dismiss();
        });
    m_window->render(m_isGranted);
    windowPlacement::present(*m_window);
    startPolling();
}

void PermissionOnboardingController::openSettings() {
    // The desktop's own request; on X11 there is none to show and this only asks again.
    accessibilityPermission::prompt(m_trust);
    startPolling();
}

void PermissionOnboardingController::setBindingSteps(const QStringList& steps) {
    if (steps == m_bindingSteps)
        return;
    m_bindingSteps = steps;
    if (m_window)
        m_window->setBindingSteps(steps);
}

void PermissionOnboardingController::dismiss() {
    m_watch.stop();
    m_pasteService.refreshTrust();
    if (m_window)
        m_window->hide();
}

void PermissionOnboardingController::startPolling() {
    // The first check comes one interval after the start.
    m_watch.start();
}

void PermissionOnboardingController::check() {
    // Closing the window ends the watch at its next check.
    if (!m_window || !m_window->isVisible()) {
        m_watch.stop();
        return;
    }
    const bool granted = accessibilityPermission::check(m_trust);
    if (granted == m_isGranted)
        return;
    m_isGranted = granted;
    m_pasteService.refreshTrust();
    m_window->render(m_isGranted);
}

} // namespace varnet
