#pragma once
// Melody notes as playback sees them, and the merging of tied notes into one sounding note.

#include <QList>

namespace cv {

// Start and end in beats from the playback's first frame.
struct MelodyNote {
    double offBeat = 0.0;
    double onBeat = 0.0;
    int pitch = 0;
    bool tied = false; // tied to the next note (a slur does not merge)
    friend bool operator==(const MelodyNote&, const MelodyNote&) = default;
};

struct MergedMelodyNote {
    double offBeat = 0.0;
    double onBeat = 0.0;
    int pitch = 0;
    friend bool operator==(const MergedMelodyNote&, const MergedMelodyNote&) = default;
};

// Takes notes sorted by onBeat. A tied note absorbs its next neighbour in onset order when
// that has the same pitch and starts less than 0.01 beat from the tied note's end.
QList<MergedMelodyNote> mergeTiedMelody(const QList<MelodyNote>& notes);

} // namespace cv
