#pragma once
// Chord slots beyond their own bar: a length dragged across barlines (each step measured from the
// song at the drag start, so the whole drag is one undo step), the lead-in of a bar's first slot
// before its barline (dragged or cycled), and what the line view asks for each bar: the chord
// that reaches into it and the lead-in tail it draws at its end.

#include "sheet/edit/edit_document.h"

#include <QList>
#include <optional>

namespace cv {

// The lead-in tail being dragged: the bar that draws it and its length in beats.
struct LiveTail {
    int receiverBar = 0;
    double tailBeats = 0.0;
    friend bool operator==(const LiveTail&, const LiveTail&) = default;
};

// Page request: the preview of a dragged lead-in changed.
struct LiveTailChanged {
    std::optional<LiveTail> tail;
};

// A running chord length drag.
struct ChordResizeDrag {
    bool active = false;
    SongPtr startSong;      // the song when the drag began
    QList<int> touchedBars; // bars this drag has changed so far
    std::optional<LiveTail> liveTail;
};

// The drag starts: one undo entry for all of it.
void beginChordResize(EditDocument& document, ChordResizeDrag& drag);
// The drag ends: a previewed lead-in becomes the first slot's own (normalised, no further undo).
EditOutcome endChordResize(const Song& song, ChordResizeDrag& drag);

// Slot (bar, slot) of the song at the drag start gets `length` beats; what it now covers in its
// own and the following bars is cut back, and bars an earlier step covered come back.
EditOutcome resizeChordCrossBar(const Song& song, ChordResizeDrag& drag, int bar, int slot, double length);

// The lead-in of the slot at beat 0 of `bar`, in whole notes (0..1). While a length drag runs
// only the preview moves.
EditOutcome changeChordPreExtension(const Song& song, ChordResizeDrag& drag, int bar, int slot, double value);
// Click on the lead-in handle: none, a sixteenth, an eighth, none again.
EditOutcome cycleChordPreExtension(const Song& song, int bar, int slot);

// The chord that sounds on into bar `bar` before its first slot.
struct ChordContinuation {
    ChordBar chord;
    bool endsInBar = false; // the chord stops inside the bar rather than being cut off by a slot
    bool selected = false;
    double coveredBeats = 0.0;
    int sourceBar = 0;
    int sourceSlot = 0;
};
std::optional<ChordContinuation> incomingChordContinuation(const Song& song, const Selection& selection,
                                                           int bar);

// The first slot of the next bar when it starts the bar with a lead-in.
std::optional<ChordBar> chartPreExtensionChord(const Song& song, int bar);
// The same, only when the next bar begins another line (the bar draws the tail at the line end).
std::optional<ChordBar> trailingPreExtensionChord(const Song& song, int bar);
double trailingPreExtensionBeats(const Song& song, int bar);
// The lead-in of the first bar of the line after `line`, in beats.
double nextSystemLeadingPreExtensionBeats(const Song& song, int line);

} // namespace cv
