// Owns the Wayland clipboard through wlr data-control with any set of MIME types, and says on
// standard output what it is asked for: "owned" once its source is the selection, then
// "send <type>" for every request. Usage:
//   data_control_peer [--serve normal|hang|endless|die] [--odd-types N] [--pad BYTES]
//                     <type>=<value> ...
// hang never writes and keeps the pipe open; endless writes without end; die writes a little
// and exits. A value starting with @ names a file whose bytes are served. --odd-types offers
// N types with odd names (spaces, parameters, bytes that are not UTF-8, long, repeated,
// upper case) before the given ones; --pad streams zero bytes after each value up to BYTES
// in all, so a huge payload costs the peer no memory.
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <algorithm>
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
size_t padTo = 0;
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

bool writeAll(int fd, const char* data, size_t size) {
    size_t offset = 0;
    while (offset < size) {
        const ssize_t n = write(fd, data + offset, size - offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        offset += size_t(n);
    }
    return true;
}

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
    if (!writeAll(fd, value.data(), value.size())) {
        close(fd);
        return;
    }
    const std::string zeros(65536, '\0');
    for (size_t sent = value.size(); sent < padTo;) {
        const size_t n = std::min(zeros.size(), padTo - sent);
        if (!writeAll(fd, zeros.data(), n))
            break;
        sent += n;
    }
    close(fd);
}

std::vector<std::string> oddTypes(int count) {
    std::vector<std::string> types;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 6) {
        case 0:
            types.push_back("application/x-odd-" + n);
            break;
        case 1:
            types.push_back("text/x-with space " + n);
            break;
        case 2:
            types.push_back("text/x-params;a=b;c=\"d e\";n=" + n);
            break;
        case 3:
            types.push_back("application/x-\xff\xfe-not-utf8-" + n);
            break;
        case 4:
            types.push_back("application/x-long-" + std::string(1000, 'l') + n);
            break;
        default:
            types.push_back(i % 12 == 5 ? "application/x-odd-0" : "TEXT/PLAIN-" + n);
        }
    }
    return types;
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
        if (arg == "--odd-types" && i + 1 < argc) {
            for (const std::string& odd : oddTypes(std::stoi(argv[++i])))
                types.push_back(odd);
            continue;
        }
        if (arg == "--pad" && i + 1 < argc) {
            padTo = std::stoull(argv[++i]);
            continue;
        }
        // The value starts after the type's first '=' outside its parameters
        // ("text/plain;charset=utf-8=value").
        const size_t params = arg.find(';');
        const size_t eq =
            arg.find('=', params == std::string::npos ? 0 : arg.find('=', params) + 1);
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
    for (size_t i = 0; i < types.size(); ++i) {
        zwlr_data_control_source_v1_offer(source, types[i].c_str());
        // Hundreds of long names would overrun the socket's buffer.
        if (i % 8 == 7)
            wl_display_roundtrip(display);
    }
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
