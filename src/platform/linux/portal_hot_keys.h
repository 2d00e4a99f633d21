#pragma once

#include "platform/system_hot_keys.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>
#include <chrono>
#include <map>
#include <memory>
#include <optional>

namespace varnet {

// Global shortcuts through the desktop portal (org.freedesktop.portal.GlobalShortcuts), the
// only way a Wayland client gets keys pressed in other applications. Each grab is a session of
// its own that binds one shortcut, offering the stored keys as the preferred trigger; the user
// confirms, or picks other keys, in the desktop's own dialog. Every step answers later, so a
// grab is only asked for at first and a refusal arrives through onRefused.
class PortalHotKeys : public QObject, public SystemHotKeys {
    Q_OBJECT
public:
    // No portal on the bus, or one without global shortcuts (wlroots, GNOME 43).
    static constexpr int kNotOffered = 1001;
    // The desktop or the user turned the shortcut down, or the portal ended the session.
    static constexpr int kRefused = 1002;
    // The portal took longer than its time to answer.
    static constexpr int kNoAnswer = 1003;
    // A key the portal has no name for.
    static constexpr int kUnnamedKey = 1004;

    struct Timeouts {
        // For the steps the portal answers by itself.
        std::chrono::milliseconds answer{20'000};
        // For binding, while the desktop may show its dialog to the user.
        std::chrono::milliseconds confirm{120'000};
    };

    // The id every shortcut is bound under, and what the desktop's dialog calls it.
    static const QString kShortcutID;
    static const QString kDescription;

    explicit PortalHotKeys(QDBusConnection bus, Timeouts timeouts);
    explicit PortalHotKeys(QDBusConnection bus);
    ~PortalHotKeys() override;

    int grab(uint32_t id, uint32_t keyCode, uint32_t modifiers) override;
    void release(uint32_t id) override;
    bool isOffered() const override { return m_offered; }
    QString takeActivationToken() override;

    // The trigger in the form the portal's shortcuts use ("SHIFT+LOGO+V", "CTRL+ALT+space");
    // nothing for a key without a name there.
    static std::optional<QString> preferredTrigger(uint32_t keyCode, uint32_t modifiers);

private slots:
    void activated(const QDBusMessage& message);
    void sessionClosed(const QDBusMessage& message);

private:
    struct Registration {
        QString trigger;
        QString session;
        // The context of the portal calls in flight: gone with the registration, so that an
        // answer that comes afterwards finds no one.
        std::unique_ptr<QObject> calls = std::make_unique<QObject>();
        bool bound = false;
    };

    void createSession(uint32_t id);
    void bind(uint32_t id);
    // Whether an answer for these calls still concerns the registration under id.
    bool isCurrent(uint32_t id, const QObject* calls) const;
    void refuse(uint32_t id, int status, const QString& why);
    void closeSession(const QString& session);

    QDBusConnection m_bus;
    Timeouts m_timeouts;
    std::map<uint32_t, Registration> m_registrations;
    bool m_offered = true;
    // From the options of the latest Activated signal.
    QString m_activationToken;
};

} // namespace varnet
