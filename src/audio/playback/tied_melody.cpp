/*
 * Walks the notes once with two indices, so each input note lands in exactly one output note.
 */
#include "audio/playback/tied_melody.h"

#include <cmath>

namespace cv {

QList<MergedMelodyNote> mergeTiedMelody(const QList<MelodyNote>& notes) {
    QList<MergedMelodyNote> out;
    out.reserve(notes.size());
    qsizetype i = 0;
    while (i < notes.size()) {
        const MelodyNote& first = notes[i];
        qsizetype last = i;
        // Compares with the latest absorbed note, so chains merge: 0-1, 1-2 and 2-3 at one pitch,
        // the first two tied, become 0-3.
        while (notes[last].tied && last + 1 < notes.size() && notes[last + 1].pitch == first.pitch &&
               std::abs(notes[last + 1].onBeat - notes[last].offBeat) < 0.01) {
            ++last;
        }
        out.append({.offBeat = notes[last].offBeat, .onBeat = first.onBeat, .pitch = first.pitch});
        i = last + 1;
    }
    return out;
}

} // namespace cv
