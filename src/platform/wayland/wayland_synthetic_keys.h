#pragma once

#include "platform/synthetic_keys.h"
#include "platform/wayland/paste_keymap.h"

#include <QByteArray>
#include <atomic>
#include <memory>
#include <optional>

struct wl_keyboard;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

namespace varnet {

class WaylandConnection;

// Paste chords through a keyboard of our own on the compositor's seat (zwp_virtual_keyboard_v1,
// offered by wlroots compositors). The keyboard is made once, when the connection starts, on
// our own connection; its keymap is the user's (read from the seat's keyboard) when that types V,
// uploaded again only when it changes. The chord is the V key with the modifiers set through
// the modifiers request.
class WaylandSyntheticKeys : public SyntheticKeys {
public:
    // Binds the manager; call before the connection starts.
    explicit WaylandSyntheticKeys(std::shared_ptr<WaylandConnection> connection);
    ~WaylandSyntheticKeys() override;

    // Whether the compositor offers virtual keyboards to this client.
    static bool offered(const WaylandConnection& connection);
    // Whether chords can be posted: offered, and the compositor still there.
    bool available() const;
    // False when the compositor offers no virtual keyboard, has gone away, or no keymap with
    // a V could be made; nothing is posted then.
    bool post(PasteChord chord) override;

private:
    void watchSeat(uint32_t capabilities);
    static void onKeymap(void* data, wl_keyboard* keyboard, uint32_t format, int32_t fd,
                         uint32_t size);
    // Makes our keyboard if there is none yet and gives it the keymap for the user's layout;
    // that keymap, or nothing when none could be made.
    std::optional<PasteKeymap> prepare();
    bool sendChord(PasteChord chord);
    bool upload(const PasteKeymap& keymap);

    std::shared_ptr<WaylandConnection> m_connection;
    zwp_virtual_keyboard_manager_v1* m_manager = nullptr;
    // On the connection's thread only:
    wl_keyboard* m_seatKeyboard = nullptr;
    zwp_virtual_keyboard_v1* m_keyboard = nullptr;
    std::optional<QByteArray> m_userKeymap; // what the seat's keyboard last announced
    QByteArray m_uploaded;                  // normal form of what our keyboard carries
    QByteArray m_toldAbout;                 // the user's keymap last logged as lacking V
};

} // namespace varnet
