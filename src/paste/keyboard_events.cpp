#include "paste/keyboard_events.h"

#include "core/logging.h"

namespace varnet::keyboardEvents {

PasteChord chordFor(PasteKeystroke keystroke) {
    return keystroke == PasteKeystroke::controlShiftV ? PasteChord::controlShiftV
                                                      : PasteChord::controlV;
}

void postPaste(SyntheticKeys& keys, PasteKeystroke keystroke) {
    if (!keys.post(chordFor(keystroke)))
        qCDebug(log::paste, "could not post %s",
                qUtf8Printable(pasteKeystroke::displayName(keystroke)));
}

} // namespace varnet::keyboardEvents
