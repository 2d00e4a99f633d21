#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>

namespace varnet {

class BusService;

// org.varnet.Varnet: the panel, the history's items, and a signal when the history changes.
class VarnetAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.varnet.Varnet")
public:
    explicit VarnetAdaptor(BusService& service);

public slots:
    void Toggle();
    void Show();
    void Hide();
    void Copy(qlonglong id, const QDBusMessage& message);
    void Paste(qlonglong id, const QDBusMessage& message);
    void Pin(qlonglong id, bool pinned, const QDBusMessage& message);
    void Delete(qlonglong id, const QDBusMessage& message);
    void Clear(const QDBusMessage& message);

signals:
    void HistoryChanged();

private:
    BusService& m_service;
};

} // namespace varnet
