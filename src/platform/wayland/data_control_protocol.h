#pragma once

#include <cstdint>

struct wl_interface;
struct wl_proxy;
struct wl_seat;

namespace varnet {

// The two data-control protocols, ext-data-control-v1 and its wlroots forerunner, are the same
// on the wire apart from their interface names, so one implementation drives either through
// the interfaces of the one the compositor offers.
struct DataControlProtocol {
    const char* managerName;
    uint32_t maxVersion;
    const wl_interface* manager;
    const wl_interface* device;
    const wl_interface* source;
    const wl_interface* offer;

    static const DataControlProtocol& ext();
    static const DataControlProtocol& wlr();

    // Listeners laid out as the protocols define their events, in order.
    struct DeviceListener {
        void (*dataOffer)(void* data, wl_proxy* device, wl_proxy* offer);
        void (*selection)(void* data, wl_proxy* device, wl_proxy* offer);
        void (*finished)(void* data, wl_proxy* device);
        void (*primarySelection)(void* data, wl_proxy* device, wl_proxy* offer);
    };
    struct SourceListener {
        void (*send)(void* data, wl_proxy* source, const char* mimeType, int32_t fd);
        void (*cancelled)(void* data, wl_proxy* source);
    };
    struct OfferListener {
        void (*offer)(void* data, wl_proxy* offer, const char* mimeType);
    };

    wl_proxy* getDevice(wl_proxy* manager, wl_seat* seat) const;
    wl_proxy* createSource(wl_proxy* manager) const;
    void destroyManager(wl_proxy* manager) const;
    void setSelection(wl_proxy* device, wl_proxy* source) const; // source may be null
    // Whether the device takes the primary selection (ext always, wlr from version 2).
    bool hasPrimarySelection(wl_proxy* device) const;
    void setPrimarySelection(wl_proxy* device, wl_proxy* source) const;
    void destroyDevice(wl_proxy* device) const;
    void offerType(wl_proxy* source, const char* mimeType) const;
    void destroySource(wl_proxy* source) const;
    void receive(wl_proxy* offer, const char* mimeType, int fd) const;
    void destroyOffer(wl_proxy* offer) const;

    static void listen(wl_proxy* device, const DeviceListener* listener, void* data);
    static void listen(wl_proxy* source, const SourceListener* listener, void* data);
    static void listen(wl_proxy* offer, const OfferListener* listener, void* data);
};

} // namespace varnet
