#pragma once

#include "paste/paste_keystroke.h"
#include "platform/synthetic_keys.h"

// The synthetic key events of a paste.
namespace varnet::keyboardEvents {

// The chord that stands for a keystroke on this desktop: Ctrl+V for the ordinary paste and for
// an image into a terminal, Ctrl+Shift+V or Shift+Insert for text into a terminal.
PasteChord chordFor(PasteKeystroke keystroke);

// Posts the key-down and key-up events of the keystroke. A chord that cannot be posted is
// dropped without a report.
void postPaste(SyntheticKeys& keys, PasteKeystroke keystroke);

} // namespace varnet::keyboardEvents
