#include "app/session/wayland_keys.h"

#include "core/app_identity.h"
#include "core/logging.h"
#include "platform/linux/remote_desktop_portal.h"
#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_input_trust.h"
#include "platform/wayland/wayland_synthetic_keys.h"
#include "platform/workspace.h"

#include <QDBusConnection>
#include <QDir>

namespace varnet::waylandKeys {

namespace {

// Leaves re-activation to the compositor: a Wayland client cannot take the focus for another
// one, and the panel hiding already gives it back to where the user was.
class FocusReturningWorkspace : public Workspace {
public:
    explicit FocusReturningWorkspace(std::unique_ptr<Workspace> inner)
        : m_inner(std::move(inner)) {}
    std::optional<RunningApplication> frontmostApplication() const override {
        return m_inner->frontmostApplication();
    }
    bool activate(const RunningApplication&) override { return true; }

private:
    std::unique_ptr<Workspace> m_inner;
};

QString restoreTokenFile() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty())
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir(state).filePath(kBundleIdentifier + QStringLiteral("/remote-desktop-token"));
}

// Paste keys through the portal's RemoteDesktop session, restored at once where the user granted
// it before.
void usePortal(std::unique_ptr<SyntheticKeys>& keys, std::unique_ptr<InputTrust>& trust) {
    // The trust goes first: it refers to the keys.
    trust.reset();
    auto portal = std::make_unique<RemoteDesktopPortal>(
        QDBusConnection::sessionBus(), restoreTokenFile(), RemoteDesktopPortal::Timeouts{});
    if (portal->hasRestoreToken())
        portal->requestAccess();
    trust = std::make_unique<WaylandInputTrust>(nullptr, portal.get());
    keys = std::move(portal);
    qCInfo(log::paste, "paste keystrokes through the desktop portal's RemoteDesktop session");
}

} // namespace

void create(const std::shared_ptr<WaylandConnection>& connection,
            std::unique_ptr<Workspace>& workspace, std::unique_ptr<SyntheticKeys>& keys,
            std::unique_ptr<InputTrust>& trust) {
    workspace = std::make_unique<FocusReturningWorkspace>(std::move(workspace));
    if (WaylandSyntheticKeys::offered(*connection)) {
        trust.reset();
        auto keyboard = std::make_unique<WaylandSyntheticKeys>(connection);
        trust = std::make_unique<WaylandInputTrust>(keyboard.get(), nullptr);
        keys = std::move(keyboard);
        qCInfo(log::paste, "paste keystrokes through the compositor's virtual keyboard");
        return;
    }
    usePortal(keys, trust);
}

void preferPortalOnXWayland(std::unique_ptr<SyntheticKeys>& keys,
                            std::unique_ptr<InputTrust>& trust) {
    if (!RemoteDesktopPortal::offered(QDBusConnection::sessionBus())) {
        qCInfo(log::paste, "paste keystrokes through XTEST, which reaches X11 windows only: the "
                           "desktop portal offers no RemoteDesktop session");
        return;
    }
    usePortal(keys, trust);
}

} // namespace varnet::waylandKeys
