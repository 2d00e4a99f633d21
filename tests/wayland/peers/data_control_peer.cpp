// Owns the Wayland clipboard through wlr data-control with any set of MIME types, and says on
// standard output what it is asked for: "owned" once its source is the selection, then
// "send <type>" for every request. Usage:
//   data_control_peer [--serve normal|hang|endless|die] <type>=<value> ...
// hang never writes and keeps the pipe open; endless writes without end; die writes a little
// and exits. A value starting with @ names a file whose bytes are served.
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>

namespace {

std::string mode = "normal";
std::map<std::string, std::string> values;
std::vector<int> heldOpen;
zwlr_data_control_manager_v1* manager = nullptr;
wl_seat* seat = nullptr;
bool cancelled = false;

void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (std::strcmp(interface, "zwlr_data_control_manager_v1") == 0)
        manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
    else if (std::strcmp(interface, "wl_seat") == 0 && !seat)
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}
void globalRemove(void*, wl_registry*, uint32_t) {}

void send(void*, zwlr_data_control_source_v1*, const char* type, int32_t fd) {
    std::printf("send %s\n", type);
    std::fflush(stdout);
    const std::string& value = values[type];
    if (mode == "hang") {
        heldOpen.push_back(fd);
        return;
    }
    if (mode == "endless") {
        const std::string chunk(65536, 'x');
        while (write(fd, chunk.data(), chunk.size()) > 0) {
        }
        close(fd);
        return;
    }
    if (mode == "die") {
        (void)!write(fd, value.data(), value.size() / 2);
        _exit(0);
    }
    size_t offset = 0;
    while (offset < value.size()) {
        const ssize_t n = write(fd, value.data() + offset, value.size() - offset);
        if (n <= 0 && errno != EINTR)
            break;
        offset += n > 0 ? size_t(n) : 0;
    }
    close(fd);
}

void cancel(void*, zwlr_data_control_source_v1*) {
    cancelled = true;
}

void dataOffer(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}
void selection(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    if (offer)
        zwlr_data_control_offer_v1_destroy(offer);
}
void finished(void*, zwlr_data_control_device_v1*) {}
void primary(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    if (offer)
        zwlr_data_control_offer_v1_destroy(offer);
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> types;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--serve" && i + 1 < argc) {
            mode = argv[++i];
            continue;
        }
        const size_t eq = arg.find('=');
        const std::string type = arg.substr(0, eq);
        std::string value = eq == std::string::npos ? std::string() : arg.substr(eq + 1);
        if (!value.empty() && value[0] == '@') {
            std::ifstream file(value.substr(1), std::ios::binary);
            value.assign(std::istreambuf_iterator<char>(file), {});
        }
        types.push_back(type);
        values[type] = value;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener registryListener = {global, globalRemove};
    wl_registry_add_listener(registry, &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (!manager || !seat) {
        std::fprintf(stderr, "no data-control manager or seat\n");
        return 1;
    }
    zwlr_data_control_device_v1* device =
        zwlr_data_control_manager_v1_get_data_device(manager, seat);
    static const zwlr_data_control_device_v1_listener deviceListener = {dataOffer, selection,
                                                                        finished, primary};
    zwlr_data_control_device_v1_add_listener(device, &deviceListener, nullptr);
    zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(manager);
    static const zwlr_data_control_source_v1_listener sourceListener = {send, cancel};
    zwlr_data_control_source_v1_add_listener(source, &sourceListener, nullptr);
    for (const std::string& type : types)
        zwlr_data_control_source_v1_offer(source, type.c_str());
    zwlr_data_control_device_v1_set_selection(device, source);
    wl_display_roundtrip(display);
    std::printf("owned\n");
    std::fflush(stdout);
    while (!cancelled && wl_display_dispatch(display) >= 0) {
    }
    std::printf("cancelled\n");
    std::fflush(stdout);
    return 0;
}
