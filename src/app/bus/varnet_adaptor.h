#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>

namespace varnet {

class BusService;

// org.varnet.Varnet: the panel, the history's items, a signal when the history changes, and
// pausing the recording.
class VarnetAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.varnet.Varnet")
    // Whether recording is paused: copies are then neither read nor kept.
    Q_PROPERTY(bool Paused READ paused WRITE setPaused)
public:
    explicit VarnetAdaptor(BusService& service);

    bool paused() const;
    void setPaused(bool paused);

public slots:
    void Toggle();
    void Show();
    void Hide();
    void Copy(qlonglong id, const QDBusMessage& message);
    void Paste(qlonglong id, const QDBusMessage& message);
    void Pin(qlonglong id, bool pinned, const QDBusMessage& message);
    void Delete(qlonglong id, const QDBusMessage& message);
    void Clear(const QDBusMessage& message);
    void Pause();
    void Resume();

signals:
    void HistoryChanged();

private:
    BusService& m_service;
};

} // namespace varnet
