/*
 * Implements every DataControlProtocol request once for both data-control protocols: each request
 * is marshalled by hand through wl_proxy_marshal_flags with the ext opcode. The static_asserts
 * check that the wlr opcodes match and that the listener structs have the expected sizes, so the
 * same call works for whichever manager was bound. ext() and wlr() supply the interfaces that new
 * device and source proxies are created with, so a caller picks one descriptor when binding and
 * sends every later request through it. Destroy requests pass WL_MARSHAL_FLAG_DESTROY, which frees
 * the proxy along with the request.
 */
#include "platform/wayland/data_control_protocol.h"

#include "ext-data-control-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <wayland-client.h>

namespace varnet {

// The requests are sent by opcode; both protocols number them alike.
static_assert(EXT_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE ==
              ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE);
static_assert(EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE ==
              ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE);
static_assert(EXT_DATA_CONTROL_MANAGER_V1_DESTROY == ZWLR_DATA_CONTROL_MANAGER_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_DEVICE_V1_SET_SELECTION ==
              ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION);
static_assert(EXT_DATA_CONTROL_DEVICE_V1_DESTROY == ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_DEVICE_V1_SET_PRIMARY_SELECTION ==
              ZWLR_DATA_CONTROL_DEVICE_V1_SET_PRIMARY_SELECTION);
static_assert(EXT_DATA_CONTROL_SOURCE_V1_OFFER == ZWLR_DATA_CONTROL_SOURCE_V1_OFFER);
static_assert(EXT_DATA_CONTROL_SOURCE_V1_DESTROY == ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_OFFER_V1_RECEIVE == ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE);
static_assert(EXT_DATA_CONTROL_OFFER_V1_DESTROY == ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);
// And the listeners lay out their events alike.
static_assert(sizeof(DataControlProtocol::DeviceListener) ==
              sizeof(ext_data_control_device_v1_listener));
// The device listener is checked against both protocols' listeners; the source and offer listeners
// are checked only against wlr's.
static_assert(sizeof(DataControlProtocol::DeviceListener) ==
              sizeof(zwlr_data_control_device_v1_listener));
static_assert(sizeof(DataControlProtocol::SourceListener) ==
              sizeof(zwlr_data_control_source_v1_listener));
static_assert(sizeof(DataControlProtocol::OfferListener) ==
              sizeof(zwlr_data_control_offer_v1_listener));

// Each descriptor is built once, as a function-local static. hasPrimarySelection tells the two
// apart by address, so callers must keep the returned reference and never a copy; a copy of wlr()
// would count as ext.
const DataControlProtocol& DataControlProtocol::ext() {
    // The fields follow the struct's order: manager name, highest version to bind (1 here), then
    // the manager, device, source and offer interfaces.
    static const DataControlProtocol protocol = {
        "ext_data_control_manager_v1",          1,
        &ext_data_control_manager_v1_interface, &ext_data_control_device_v1_interface,
        &ext_data_control_source_v1_interface,  &ext_data_control_offer_v1_interface};
    return protocol;
}

const DataControlProtocol& DataControlProtocol::wlr() {
    // wlr is bound up to version 2, which is the version hasPrimarySelection needs before it
    // reports a primary selection.
    static const DataControlProtocol protocol = {
        "zwlr_data_control_manager_v1",          2,
        &zwlr_data_control_manager_v1_interface, &zwlr_data_control_device_v1_interface,
        &zwlr_data_control_source_v1_interface,  &zwlr_data_control_offer_v1_interface};
    return protocol;
}

// The null argument is the slot for the new_id. libwayland fills it with a new proxy of this
// descriptor's device interface at the manager's version, and the seat follows it.
wl_proxy* DataControlProtocol::getDevice(wl_proxy* manager, wl_seat* seat) const {
    return wl_proxy_marshal_flags(manager, EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE, device,
                                  wl_proxy_get_version(manager), 0, nullptr, seat);
}

// The same new_id pattern as getDevice, but it creates a proxy of the source interface.
wl_proxy* DataControlProtocol::createSource(wl_proxy* manager) const {
    return wl_proxy_marshal_flags(manager, EXT_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE, source,
                                  wl_proxy_get_version(manager), 0, nullptr);
}

// WL_MARSHAL_FLAG_DESTROY sends the request and frees the proxy in one step, so the manager
// pointer must not be used afterwards.
void DataControlProtocol::destroyManager(wl_proxy* manager) const {
    wl_proxy_marshal_flags(manager, EXT_DATA_CONTROL_MANAGER_V1_DESTROY, nullptr,
                           wl_proxy_get_version(manager), WL_MARSHAL_FLAG_DESTROY);
}

void DataControlProtocol::setSelection(wl_proxy* device, wl_proxy* source) const {
    wl_proxy_marshal_flags(device, EXT_DATA_CONTROL_DEVICE_V1_SET_SELECTION, nullptr,
                           wl_proxy_get_version(device), 0, source);
}

bool DataControlProtocol::hasPrimarySelection(wl_proxy* device) const {
    // Any descriptor other than wlr() always has a primary selection. wlr has one only when the
    // bound device version reaches the request's since-version; for example, a wlr device bound at
    // version 1 gives false.
    return this != &wlr() || wl_proxy_get_version(device) >=
                                 ZWLR_DATA_CONTROL_DEVICE_V1_SET_PRIMARY_SELECTION_SINCE_VERSION;
}

void DataControlProtocol::setPrimarySelection(wl_proxy* device, wl_proxy* source) const {
    wl_proxy_marshal_flags(device, EXT_DATA_CONTROL_DEVICE_V1_SET_PRIMARY_SELECTION, nullptr,
                           wl_proxy_get_version(device), 0, source);
}

// The device proxy is freed along with the request, just like the manager.
void DataControlProtocol::destroyDevice(wl_proxy* device) const {
    wl_proxy_marshal_flags(device, EXT_DATA_CONTROL_DEVICE_V1_DESTROY, nullptr,
                           wl_proxy_get_version(device), WL_MARSHAL_FLAG_DESTROY);
}

void DataControlProtocol::offerType(wl_proxy* source, const char* mimeType) const {
    wl_proxy_marshal_flags(source, EXT_DATA_CONTROL_SOURCE_V1_OFFER, nullptr,
                           wl_proxy_get_version(source), 0, mimeType);
}

// The source proxy is freed here, so no send or cancelled event can reach it afterwards.
void DataControlProtocol::destroySource(wl_proxy* source) const {
    wl_proxy_marshal_flags(source, EXT_DATA_CONTROL_SOURCE_V1_DESTROY, nullptr,
                           wl_proxy_get_version(source), WL_MARSHAL_FLAG_DESTROY);
}

// The compositor passes fd on to the selection's owner, which writes the bytes for mimeType into
// it. libwayland duplicates the descriptor when marshalling, so the caller keeps and closes its
// own copy.
void DataControlProtocol::receive(wl_proxy* offer, const char* mimeType, int fd) const {
    wl_proxy_marshal_flags(offer, EXT_DATA_CONTROL_OFFER_V1_RECEIVE, nullptr,
                           wl_proxy_get_version(offer), 0, mimeType, fd);
}

// The offer proxy is freed along with the request.
void DataControlProtocol::destroyOffer(wl_proxy* offer) const {
    wl_proxy_marshal_flags(offer, EXT_DATA_CONTROL_OFFER_V1_DESTROY, nullptr,
                           wl_proxy_get_version(offer), WL_MARSHAL_FLAG_DESTROY);
}

// The listener struct is cast to libwayland's array-of-function-pointers form, so each event calls
// the pointer at its index. This relies on the field order matching the protocol's event order.
void DataControlProtocol::listen(wl_proxy* device, const DeviceListener* listener, void* data) {
    wl_proxy_add_listener(
        device, reinterpret_cast<void (**)(void)>(const_cast<DeviceListener*>(listener)), data);
}

// Source events send and cancelled reach the struct's two pointers in that order.
void DataControlProtocol::listen(wl_proxy* source, const SourceListener* listener, void* data) {
    wl_proxy_add_listener(
        source, reinterpret_cast<void (**)(void)>(const_cast<SourceListener*>(listener)), data);
}

// The offer has a single event, which announces one MIME type per call.
void DataControlProtocol::listen(wl_proxy* offer, const OfferListener* listener, void* data) {
    wl_proxy_add_listener(
        offer, reinterpret_cast<void (**)(void)>(const_cast<OfferListener*>(listener)), data);
}

} // namespace varnet
