#pragma once
// The working values of one staff row that every engraving pass reads: where beat 0 lies, pixels per
// beat, the middle line, the vertical scale (1 on screen, 1.5 in print), clef and note style, and the
// measures derived from them. One staff step is 4.5 × scale; y grows downwards.

#include "settings/app_settings.h"
#include "sheet/engrave/beat_spacing.h"

#include <optional>

namespace cv {

struct RowGeometry {
    double left = 0; // x of beat 0 of the beat area
    double pxPerBeat = 0;
    double middleY = 0; // the middle staff line, or the single rhythm line
    double scale = 1;   // vertical scale
    int clefStepOffset = 0;
    BeatSpacing spacing;
    bool modeB = true; // a five-line staff
    NoteStyle noteStyle = NoteStyle::sebastian;

    double step() const { return 4.5 * scale; }
    // Head centre x of a note starting at the beat.
    double headX(double beat) const { return left + spacing.effBeat(beat) * pxPerBeat + 7; }
    double stepY(double step) const { return middleY - step * 4.5 * scale; }
    // Offset from the middle line of a pitch's head: one step below it without a pitch.
    double noteYFor(std::optional<int> pitch) const;
};

inline bool stemDownForStep(int step) {
    return step >= 0;
}
double printStemScale(double scale);
double printHeadScale(NoteStyle style, double scale);
// Half the width of a notehead: the oval's, or 12 × head scale for the music fonts.
double headEdgeHalfW(NoteStyle style, double scale);
// How much closer than the heads the bows of stacked tones are drawn.
double chordBowSpreadAdj(double steps, double scale);

} // namespace cv
