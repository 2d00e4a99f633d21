#include "app/bus/varnet_adaptor.h"

#include "app/bus/bus_service.h"
#include "app/bus/call_signature.h"

namespace varnet {

VarnetAdaptor::VarnetAdaptor(BusService& service)
    : QDBusAbstractAdaptor(&service), m_service(service) {
    // HistoryChanged of the service goes out under this interface.
    setAutoRelaySignals(true);
}

void VarnetAdaptor::Toggle() {
    m_service.toggle();
}

void VarnetAdaptor::Show() {
    m_service.show();
}

void VarnetAdaptor::Hide() {
    m_service.hide();
}

void VarnetAdaptor::Copy(qlonglong id, const QDBusMessage& message) {
    m_service.copy(id, message);
}

void VarnetAdaptor::Paste(qlonglong id, const QDBusMessage& message) {
    m_service.paste(id, message);
}

void VarnetAdaptor::Pin(qlonglong id, bool pinned, const QDBusMessage& message) {
    m_service.pin(id, pinned, message);
}

void VarnetAdaptor::Delete(qlonglong id, const QDBusMessage& message) {
    m_service.remove(id, message);
}

void VarnetAdaptor::Clear(const QDBusMessage& message) {
    // The bus library matches a call's arguments against those a method declares before its
    // message; with none declared, any arguments would do.
    if (callSignature::matches(message, QLatin1String("")))
        m_service.clear(message);
}

bool VarnetAdaptor::paused() const {
    return m_service.paused();
}

void VarnetAdaptor::setPaused(bool paused) {
    m_service.setPaused(paused);
}

void VarnetAdaptor::Pause() {
    m_service.setPaused(true);
}

void VarnetAdaptor::Resume() {
    m_service.setPaused(false);
}

} // namespace varnet
