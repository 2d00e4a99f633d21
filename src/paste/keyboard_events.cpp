#include "paste/keyboard_events.h"

#include "core/logging.h"

namespace varnet::keyboardEvents {

PasteChord chordFor(PasteKeystroke keystroke) {
    switch (keystroke) {
    case PasteKeystroke::controlShiftV:
        return PasteChord::controlShiftV;
    case PasteKeystroke::shiftInsert:
        return PasteChord::shiftInsert;
    case PasteKeystroke::commandV:
    case PasteKeystroke::controlV:
        break;
    }
    return PasteChord::controlV;
}

void postPaste(SyntheticKeys& keys, PasteKeystroke keystroke) {
    if (!keys.post(chordFor(keystroke)))
        qCDebug(log::paste, "could not post %s",
                qUtf8Printable(pasteKeystroke::displayName(keystroke)));
}

} // namespace varnet::keyboardEvents
