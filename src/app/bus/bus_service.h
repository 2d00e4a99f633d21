#pragma once

#include "core/history_item.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <cstdint>
#include <functional>

namespace varnet {

class HistoryStore;

// The running application on the session bus: org.freedesktop.Application and our own
// interface (the panel, the items, a signal when the history changes) on one object. Item
// operations answer once they are done, with a NoSuchItem error for an id that names no item.
class BusService : public QObject {
    Q_OBJECT
public:
    // An empty text: done; otherwise what went wrong.
    using Done = std::function<void(const QString& error)>;
    struct Actions {
        // With the activation token of the request (empty when it carried none).
        std::function<void(const QString& activationToken)> toggle;
        std::function<void(const QString& activationToken)> show;
        std::function<void()> hide;
        std::function<void(const HistoryItem&, Done)> copy;
        std::function<void(const HistoryItem&, Done)> paste;
        std::function<void(const HistoryItem&, bool pinned, Done)> pin;
        std::function<void(const HistoryItem&, Done)> remove;
        std::function<void(Done)> clear;
        // Recording: whether copies are left unread, and pausing or resuming it.
        std::function<bool()> paused;
        std::function<void(bool)> setPaused;
    };
    // The desktop entry's action that shows the panel.
    static const QString kShowAction;
    // The action `varnet toggle` asks for, with the activation token it was started with.
    static const QString kToggleAction;

    BusService(HistoryStore& store, Actions actions, QObject* parent = nullptr);
    ~BusService() override;

    // Publishes the object and takes the name on the session bus; false (logged) when there
    // is no session bus or another process owns the name. The application works on either way.
    bool start();
    // Emits HistoryChanged once for every burst of changes.
    void notifyHistoryChanged();
    // Tells the bus that the Paused property changed.
    void notifyPausedChanged();

    // What the adaptors call.
    // platformData as org.freedesktop.Application passes it; its "activation-token" goes to
    // the panel.
    void activate(const QVariantMap& platformData = {});
    bool activateAction(const QString& name, const QVariantMap& platformData = {});
    void toggle(const QString& activationToken = {});
    void show(const QString& activationToken = {});
    void hide();
    void copy(qlonglong id, const QDBusMessage& message);
    void paste(qlonglong id, const QDBusMessage& message);
    void pin(qlonglong id, bool pinned, const QDBusMessage& message);
    void remove(qlonglong id, const QDBusMessage& message);
    void clear(const QDBusMessage& message);
    bool paused() const;
    void setPaused(bool paused);

signals:
    void HistoryChanged();

private:
    // Looks the item up, then runs the action and answers the call when it is done.
    void withItem(qlonglong id, const QDBusMessage& message,
                  std::function<void(const HistoryItem&, Done)> action);
    Done replier(const QDBusMessage& message);

    HistoryStore& m_store;
    Actions m_actions;
    QDBusConnection m_bus;
    bool m_registered = false;
    QTimer m_changed;
};

} // namespace varnet
