#pragma once
// A bar's content cut into printable pieces in time order: gaps filled with rests, chord blocks shown
// as rhythm notes in bars without notes, notes split into tied standard values. Beams, brackets, ties,
// slurs, glyphs and the click layer address notes by their index in this list.

#include "model/bar.h"

#include <QList>
#include <optional>

namespace cv {

struct ResolvedEntry {
    Note note;              // built for display; bowToNext is only none or slur here
    bool tieToNext = false; // a tie to the next piece, or across the barline for the bar's last piece
    friend bool operator==(const ResolvedEntry&, const ResolvedEntry&) = default;
};

struct ResolveInput {
    const Bar* bar = nullptr;
    double barLength = 4;
    double beatUnit = 1;
    double trailingPreExtensionBeats = 0;       // end of the bar covered by the next bar's anticipation
    std::optional<double> incomingContinuation; // beats of an earlier chord that sound into this bar
    bool syncopationSingleGlyph = true;
    // For bars without notes:
    AutoChordNotesMode autoChordNotesMode = AutoChordNotesMode::none;
    int clefStepOffset = 0;
    std::optional<QList<QList<int>>> voicings; // one pitch list per chord block
    double gridStep = 0.5;
    bool chordResizing = false;
};

QList<ResolvedEntry> resolveBarNotes(const ResolveInput& in);

// Where a bow leaving `note` starts: the start of its last printed piece among `pieces`.
double lastPieceStart(const QList<ResolvedEntry>& pieces, const Note& note);

} // namespace cv
