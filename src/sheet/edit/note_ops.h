#pragma once
// Manual melody notes and rests: placing with overlap cuts, tied splits across the barline,
// removal with the triplet refill, ties, slurs and chord bows, dotting, forced accidentals.
// Bar and note arguments are indices into the song; invalid ones make an operation do nothing.

#include "sheet/edit/edit_outcome.h"

#include <QList>
#include <optional>

namespace cv {

// Page requests of the note operations.
struct NotePlacedAsAnchor {}; // the placed note is selected: the step cursor goes, its glyph parks
struct MoveStepCursor {
    int bar = 0;
    double beat = 0.0;
};                    // keeps the cursor's staff step
struct TupletRefill { // note entry continues the triplet the removal opened
    int bar = 0;
    QList<int> filledSlots;
    double start = 0.0;
    double span = 0.0; // the triplet's base value; also the active note value
};
struct TupletReset {};
struct FlashNoteName {
    NoteRef note;
};
struct CycleCursorAccidental {}; // the step cursor's pending accidental moves on instead

// `notes` with `note` added: what it overlaps is cut or dropped (touched triplets go whole).
QList<Note> notesWithOverlapCut(const QList<Note>& notes, const Note& note);
// The next bar's chord blocks behind the tail of a tied note ending at `tailEnd`.
QList<ChordBar> chordBarsAfterCrossBarCut(const QList<ChordBar>& chords, double tailEnd);
// `bars` (of `song`'s time signatures) without the notes starting inside [from, to) absolute beats.
QList<BarPtr> barsWithManualNotesClearedInSpan(const Song& song, const QList<BarPtr>& bars, double from,
                                               double to);

EditOutcome placeNoteInBar(const Song& song, int bar, const Note& note, bool setAsAnchor = false);
// A staff click: pitches beyond the staff are clamped to the outermost step's natural.
EditOutcome addManualNote(const Song& song, int bar, const Note& note, bool noteEditActive);

// The rest piece under a beat as the notation splits the bar (the engraving's rest decomposition).
struct RestPiece {
    double start = 0.0;
    double length = 0.0;
};
using RestPieceLookup = std::function<std::optional<RestPiece>(const QList<Note>& notes, double barLength,
                                                               double beat, double beatUnit)>;

// Option-click or Delete at a beat: a rest there is first swallowed by the note before it.
EditOutcome removeManualNoteAt(const Song& song, int bar, double beat, const RestPieceLookup& restPieceAt);

EditOutcome toggleTieAt(const Song& song, int bar, double beat);
std::optional<Note> followNoteForTie(const Song& song, int bar, int noteIndex);
// `handled` tells whether a bow changed.
EditOutcome toggleAutoChordBowAt(const Song& song, int bar, double beat);

struct DotTarget {
    std::optional<NoteRef> selected;
    std::optional<std::pair<int, double>> cursor; // step cursor: bar, beat
    std::optional<NoteRef> hovered;
};
EditOutcome dotNote(const Song& song, const DotTarget& target);

struct AccidentalTarget {
    std::optional<NoteRef> selected;
    std::optional<NoteRef> hovered;
    bool noteEditActive = false;
    bool hasStepCursor = false;
};
// `handled` tells whether the key was used.
EditOutcome cycleForcedAccidental(const Song& song, const AccidentalTarget& target);

bool preferFlatAt(const Song& song, int bar, double beat);
QList<int> collectTupletGroupIndices(const QList<Note>& notes, int index);
// The note of the bar whose end lies nearest at or before the beat.
std::optional<int> noteEndingAt(const Song& song, int bar, double beat);

} // namespace cv
