/*
 * Judges from two neighbouring notes whether a bow may join them. A rest or a missing next note
 * rules it out, then the notes must touch in time, and pitch is looked at last. Toggling also lets
 * a bow that is already set be taken off again.
 */
#include "sheet/edit/note_place_rules.h"

#include <cmath>

namespace cv {

namespace {

constexpr double kAdjacent = 0.01;

// Within a bar only a gap above kAdjacent fails, so overlapping notes count as adjacent too.
// Across bars each note must reach the bar line within that margin.
bool adjacent(bool crossesBar, const Note& next, const Note& note, double barLength) {
    const double end = note.startBeat + note.lengthBeats;
    if (crossesBar) return end >= barLength - kAdjacent && next.startBeat <= kAdjacent;
    return next.startBeat - end <= kAdjacent;
}

bool bowless(const std::optional<Note>& next, const Note& note) {
    return note.isRest || !next || next->isRest;
}

} // namespace

bool bowMayBeSet(bool crossesBar, const std::optional<Note>& next, const Note& note, double barLength) {
    if (bowless(next, note)) return false;
    if (!adjacent(crossesBar, *next, note, barLength)) return false;
    if (crossesBar) return true;
    if (note.pitchMidi != next->pitchMidi) return true; // a legato slur
    if (note.lengthBeats >= 0.9999 || next->lengthBeats >= 0.9999) return true;
    // Two short notes of one pitch within one beat belong to one beam group: write one longer note.
    return std::trunc(note.startBeat) != std::trunc(next->startBeat);
}

bool bowToggleAllowed(bool crossesBar, const std::optional<Note>& next, const Note& note, double barLength) {
    if (note.isRest) return false;
    if (note.bowToNext != BowToNext::none) return true;
    return bowMayBeSet(crossesBar, next, note, barLength);
}

bool bowStaysValid(bool crossesBar, const std::optional<Note>& next, const Note& note, double barLength) {
    if (note.bowToNext == BowToNext::none) return true;
    if (bowless(next, note)) return false;
    if (!adjacent(crossesBar, *next, note, barLength)) return false;
    // Without both pitches the kind of bow can't be checked against them, so it is kept.
    if (!note.pitchMidi || !next->pitchMidi) return true;
    const bool samePitch = *note.pitchMidi == *next->pitchMidi;
    return note.bowToNext == BowToNext::tie ? samePitch : !samePitch;
}

} // namespace cv
