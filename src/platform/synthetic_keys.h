#pragma once

namespace varnet {

// Chords posted to the focused application.
enum class PasteChord {
    controlV,      // the ordinary paste
    controlShiftV, // text into a terminal emulator
    shiftInsert,   // text into xterm and its kin, which insert PRIMARY on it
};

class SyntheticKeys {
public:
    virtual ~SyntheticKeys() = default;
    // Posts the chord; false when it could not be posted.
    virtual bool post(PasteChord chord) = 0;
};

} // namespace varnet
