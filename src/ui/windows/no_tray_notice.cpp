#include "ui/windows/no_tray_notice.h"

#include "core/error.h"
#include "core/logging.h"
#include "platform/autostart.h"
#include "settings/settings.h"
#include "ui/common/shortcut_text.h"
#include "ui/common/window_placement.h"
#include "ui/windows/no_tray_view.h"

#include <QSystemTrayIcon>
#include <QTimer>

namespace varnet {

NoTrayNotice::NoTrayNotice(Settings& settings, Autostart& launchAtLogin, QObject* parent)
    : QObject(parent), trayAvailable([] { return QSystemTrayIcon::isSystemTrayAvailable(); }),
      m_settings(settings), m_launchAtLogin(launchAtLogin) {}

NoTrayNotice::~NoTrayNotice() {
    delete m_window.data();
}

NoTrayView* NoTrayNotice::window() const {
    return m_window.data();
}

void NoTrayNotice::checkAfterLaunch(int graceMs) {
    if (m_settings.trayHelpShown())
        return;
    QTimer::singleShot(graceMs, this, &NoTrayNotice::decide);
}

void NoTrayNotice::decide() {
    if (m_settings.trayHelpShown() || (trayAvailable && trayAvailable()))
        return;
    qCInfo(log::settings, "no tray on this desktop; showing how to reach the history without one");
    m_settings.setTrayHelpShown(true);
    show();
}

void NoTrayNotice::show() {
    if (!m_window) {
        m_window = new NoTrayView();
        connect(m_window, &NoTrayView::launchAtLoginToggled, this, [this](bool enabled) {
            try {
                m_launchAtLogin.setEnabled(enabled);
            } catch (const Error& error) {
                qCCritical(log::settings, "launch at login: %s", error.what());
            }
            // The box shows what the desktop has now, also after a failure.
            show();
        });
        connect(m_window, &NoTrayView::doneClicked, this, &NoTrayNotice::dismiss);
    }
    using shortcutBinding::Status;
    const Status status = shortcutStatus ? shortcutStatus() : Status::inForce;
    m_window->render(shortcutText::native(m_settings.shortcut()),
                     status == Status::inForce
                         ? QStringList()
                         : shortcutBinding::steps(shortcutBinding::currentDesktop()),
                     m_launchAtLogin.isEnabled());
    if (!m_window->isVisible())
        windowPlacement::present(*m_window);
}

void NoTrayNotice::dismiss() {
    if (m_window)
        m_window->hide();
}

} // namespace varnet
