#include "platform/wayland/wayland_synthetic_keys.h"

#include "core/logging.h"
#include "platform/wayland/wayland_connection.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <chrono>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

namespace varnet {

namespace {

// A keymap larger than this is no keymap.
constexpr uint32_t kMaxKeymapSize = 8 * 1024 * 1024;

uint32_t nowMs() {
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

std::optional<QByteArray> readKeymap(int fd, uint32_t size) {
    if (size == 0 || size > kMaxKeymapSize)
        return std::nullopt;
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED)
        return std::nullopt;
    // The text ends with a NUL inside the size.
    QByteArray text(static_cast<const char*>(mapped), qsizetype(size));
    munmap(mapped, size);
    if (const qsizetype end = text.indexOf('\0'); end >= 0)
        text.truncate(end);
    return text;
}

const wl_keyboard_listener kKeyboardListener = {
    nullptr, // keymap: set below
    [](void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {},
    [](void*, wl_keyboard*, uint32_t, wl_surface*) {},
    [](void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {},
    [](void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {},
    [](void*, wl_keyboard*, int32_t, int32_t) {},
};

} // namespace

WaylandSyntheticKeys::WaylandSyntheticKeys(std::shared_ptr<WaylandConnection> connection)
    : m_connection(std::move(connection)) {
    if (!m_connection->seat())
        return;
    m_manager = static_cast<zwp_virtual_keyboard_manager_v1*>(m_connection->bind(
        "zwp_virtual_keyboard_manager_v1", &zwp_virtual_keyboard_manager_v1_interface, 1));
    if (!m_manager)
        return;
    // The user's keymap comes from the seat's keyboard, which may appear later.
    watchSeat(m_connection->seatCapabilities());
    m_connection->onSeatCapabilities = [this](uint32_t capabilities) { watchSeat(capabilities); };
    // Our keyboard is made as soon as the thread runs, so that clients have long seen the
    // seat's keyboard when the first paste comes (a seat that had none gains one now).
    m_connection->post([this] {
        if (!m_connection->isLost())
            prepare();
    });
}

WaylandSyntheticKeys::~WaylandSyntheticKeys() {
    m_connection->runAndWait([this] {
        m_connection->onSeatCapabilities = nullptr;
        if (m_connection->isLost())
            return;
        if (m_keyboard)
            zwp_virtual_keyboard_v1_destroy(m_keyboard);
        if (m_seatKeyboard)
            wl_keyboard_destroy(m_seatKeyboard);
        if (m_manager)
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(m_manager));
        wl_display_flush(m_connection->display());
    });
}

bool WaylandSyntheticKeys::offered(const WaylandConnection& connection) {
    return connection.seat() && connection.version("zwp_virtual_keyboard_manager_v1") > 0;
}

bool WaylandSyntheticKeys::available() const {
    return m_manager && !m_connection->isLost();
}

void WaylandSyntheticKeys::watchSeat(uint32_t capabilities) {
    const bool hasKeyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (hasKeyboard && !m_seatKeyboard) {
        static const wl_keyboard_listener listener = [] {
            wl_keyboard_listener l = kKeyboardListener;
            l.keymap = &WaylandSyntheticKeys::onKeymap;
            return l;
        }();
        m_seatKeyboard = wl_seat_get_keyboard(m_connection->seat());
        wl_keyboard_add_listener(m_seatKeyboard, &listener, this);
    } else if (!hasKeyboard && m_seatKeyboard) {
        wl_keyboard_destroy(m_seatKeyboard);
        m_seatKeyboard = nullptr;
    }
}

void WaylandSyntheticKeys::onKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd,
                                    uint32_t size) {
    auto* self = static_cast<WaylandSyntheticKeys*>(data);
    std::optional<QByteArray> text;
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1)
        text = readKeymap(fd, size);
    close(fd);
    if (!text)
        return;
    // Once our keyboard types, the compositor announces our own keymap to everyone: that is
    // not the user's.
    if (!self->m_uploaded.isEmpty() && PasteKeymap::normalized(*text) == self->m_uploaded)
        return;
    self->m_userKeymap = std::move(text);
}

std::optional<PasteKeymap> WaylandSyntheticKeys::prepare() {
    const std::optional<PasteKeymap> keymap = PasteKeymap::choose(m_userKeymap);
    if (!keymap) {
        qCWarning(log::paste, "no keymap with a V key could be made");
        return std::nullopt;
    }
    if (!m_keyboard)
        m_keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(m_manager,
                                                                             m_connection->seat());
    if (!upload(*keymap))
        return std::nullopt;
    // Said once for each layout of the user's that lacks V.
    if (keymap->ownKeymap && m_userKeymap && *m_userKeymap != m_toldAbout) {
        m_toldAbout = *m_userKeymap;
        qCInfo(log::paste, "the keyboard layout has no V key; pasting with a US keymap");
    }
    wl_display_flush(m_connection->display());
    return keymap;
}

bool WaylandSyntheticKeys::upload(const PasteKeymap& keymap) {
    if (keymap.text == m_uploaded)
        return true;
    const int fd = memfd_create("varnet-keymap", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    const QByteArray bytes = keymap.text + '\0';
    bool written = ftruncate(fd, bytes.size()) == 0;
    for (qsizetype done = 0; written && done < bytes.size();) {
        const ssize_t n = pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), done);
        written = n > 0;
        done += written ? n : 0;
    }
    if (written) {
        zwp_virtual_keyboard_v1_keymap(m_keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                       uint32_t(bytes.size()));
        m_uploaded = keymap.text;
    }
    close(fd);
    return written;
}

bool WaylandSyntheticKeys::sendChord(PasteChord chord) {
    const std::optional<PasteKeymap> keymap = prepare();
    const bool insert = chord == PasteChord::shiftInsert;
    if (!keymap || (insert && keymap->insertKey == 0))
        return false;
    const uint32_t modifiers =
        (insert ? 0 : keymap->control) | (chord != PasteChord::controlV ? keymap->shift : 0);
    const uint32_t key = insert ? keymap->insertKey : keymap->vKey;
    const uint32_t time = nowMs();
    zwp_virtual_keyboard_v1_modifiers(m_keyboard, modifiers, 0, 0, keymap->layout);
    zwp_virtual_keyboard_v1_key(m_keyboard, time, key, WL_KEYBOARD_KEY_STATE_PRESSED);
    zwp_virtual_keyboard_v1_key(m_keyboard, time, key, WL_KEYBOARD_KEY_STATE_RELEASED);
    zwp_virtual_keyboard_v1_modifiers(m_keyboard, 0, 0, 0, keymap->layout);
    return wl_display_flush(m_connection->display()) >= 0 || errno == EAGAIN;
}

bool WaylandSyntheticKeys::post(PasteChord chord) {
    if (!available())
        return false;
    bool posted = false;
    m_connection->runAndWait([&] {
        // The thread may have ended meanwhile: then this runs here and must not touch the
        // protocol objects of a connection that is gone.
        if (!m_connection->isLost())
            posted = sendChord(chord);
    });
    return posted;
}

} // namespace varnet
