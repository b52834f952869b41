#pragma once
// A 4/4 bar of the staff click layer with round numbers, and the notes and chords tests put in it.

#include "model/pitch.h"
#include "model/song_builders.h"
#include "sheet/interaction/staff_click_rules.h"

namespace cv::test {

// A 4/4 bar 160 pixels wide: beat 0 at x 20, 40 pixels per beat, the middle line at y 40.
inline StaffClickBar bar44(QList<Note> notes = {}, QList<ChordBar> chords = {}) {
    StaffClickBar b;
    b.left = 20;
    b.pxPerBeat = 40;
    b.barLength = 4;
    b.effectiveSubdivisions = 2;
    b.middleY = 40;
    b.notes = std::move(notes);
    b.chordBars = std::move(chords);
    for (const Note& n : b.notes) {
        b.resolved << ResolvedEntry{n, false};
        if (!n.isRest && n.pitchMidi)
            b.occupiedSlots << StepAtBeat{n.startBeat, staffStepFromMidi(*n.pitchMidi)};
    }
    return b;
}

inline Note tripletMember(double start, double length, int index, int pitch = 71) {
    Note n = note(start, length, pitch);
    n.tupletRatio = 3;
    n.tupletIndex = index;
    return n;
}

// The pointer whose preview head centre lies on a beat, on a step.
inline QPointF at(const StaffClickBar& b, double beat, int step = 0) {
    return QPointF(b.left + beat * b.pxPerBeat + 12.5, b.middleY - step * 4.5);
}

} // namespace cv::test
