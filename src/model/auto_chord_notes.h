#pragma once
// The automatic notes that the sheet shows and plays under a chord block when the chord-notes mode asks
// for them.

#include "model/model_enums.h"

#include <QList>
#include <QString>
#include <optional>

namespace cv {

// MIDI pitches under a chord block. triad: the explicit pitches of the block (an octave lower in the bass
// clef) when there are any, else each chord tone in the octave from the root (root at MIDI 60 + root class
// in the treble clef, 48 + root class in the bass clef), in ascending pitch-class order; root: the root
// alone. Otherwise (mode none, no readable root or tones) one absent entry: callers keep the present
// pitches only. An explicit pitch that would leave MIDI 0..127 is absent.
QList<std::optional<int>> autoChordStackPitches(const QString& chord, int clefStepOffset,
                                                AutoChordNotesMode mode,
                                                const QList<int>& explicitPitches = {});

// Whether the pitches above depend on the explicit pitches (a voicing) in `mode`: only triads do.
inline bool drawsVoicings(AutoChordNotesMode mode) {
    return mode == AutoChordNotesMode::triad;
}

} // namespace cv
