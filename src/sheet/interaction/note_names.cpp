/*
 * Spells a note in two stages: it picks a staff position with its glyph, then reads the letter
 * back from that position, so letter and glyph belong together. The chord tones at the note's
 * start feed only the key-based mode.
 */
#include "sheet/interaction/note_names.h"

#include "model/bar_rules.h"
#include "model/chord_tones.h"
#include "model/pitch.h"
#include "sheet/edit/note_ops.h"

namespace cv {

std::optional<QList<int>> tonesAt(const Song& song, int bar, double beat) {
    if (bar < 0 || bar >= song.bars.size()) return std::nullopt;
    for (const ChordBar& c : song.bars[bar]->chordBars) {
        if (c.isNoChord()) continue;
        // The slack gives a beat a hair before a seam to the later block: with blocks 0 to 2 and 2
        // to 4, beat 1.99995 belongs to the second.
        if (c.startBeat - 1e-4 <= beat && beat < c.startBeat + c.lengthBeats - 1e-4)
            return ChordTones::tones(c.chord);
    }
    return std::nullopt;
}

QString noteDisplayName(const Song& song, int bar, const Note& note, AccidentalDisplayMode mode) {
    if (note.isRest || !note.pitchMidi || bar < 0 || bar >= song.bars.size()) return {};
    const int pitch = *note.pitchMidi;
    StaffPosition pos;
    if (note.forcedAcc) {
        const int a = *note.forcedAcc;
        // Taking the accidental off gives the natural it is written on: 70 with -1 sits on 71, a B
        // shown flat.
        pos.step = staffStepFromMidi(pitch - a);
        if (a < 0) pos.glyph = kFlatGlyph;
        if (a > 0) pos.glyph = kSharpGlyph;
    } else {
        const bool flat = preferFlatAt(song, bar, note.startBeat);
        pos = mode == AccidentalDisplayMode::keyBased
                  ? keyAwareStaffPosition(pitch, tonesAt(song, bar, note.startBeat), flat, song.keySigFlats)
                  : staffPositionForChordTone(pitch, flat);
    }
    static const char* const kLetters[12] = {"C", "?", "D", "?", "E", "F", "?", "G", "?", "A", "?", "B"};
    const int natural = midiFromStaffStep(pos.step);
    // The second modulo keeps the index in 0 to 11 for negative numbers too.
    QString name = QString::fromLatin1(kLetters[((natural % 12) + 12) % 12]);
    if (pos.glyph == kSharpGlyph) name += QChar(0x266F);
    if (pos.glyph == kFlatGlyph) name += QChar(0x266D);
    return name;
}

} // namespace cv
