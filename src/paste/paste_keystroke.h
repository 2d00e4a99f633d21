#pragma once

#include <QString>

namespace varnet {

// The keystroke that pastes into the target application.
enum class PasteKeystroke {
    commandV,      // the ordinary paste (Ctrl+V on this desktop)
    controlV,      // a bare Ctrl+V: how a terminal emulator takes an image
    controlShiftV, // how a terminal emulator pastes text
    shiftInsert,   // how xterm and its kin paste text: from PRIMARY, which is filled first
};

namespace pasteKeystroke {

// "⌘V", "⌃V", "⌃⇧V" or "⇧Insert", as the paste log names it.
inline QString displayName(PasteKeystroke keystroke) {
    switch (keystroke) {
    case PasteKeystroke::controlV:
        return QStringLiteral("⌃V");
    case PasteKeystroke::controlShiftV:
        return QStringLiteral("⌃⇧V");
    case PasteKeystroke::shiftInsert:
        return QStringLiteral("⇧Insert");
    case PasteKeystroke::commandV:
        break;
    }
    return QStringLiteral("⌘V");
}

} // namespace pasteKeystroke
} // namespace varnet
