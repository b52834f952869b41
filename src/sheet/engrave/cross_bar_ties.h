#pragma once
// The bows a line draws over its bar row because they cross a barline or the line's end: ties and
// legato slurs between manual notes of neighbouring bars, ties and slurs between the automatic chord
// notes of neighbouring chord blocks, ties of a chord held over barlines, anticipation ties, ties into
// and slurs into the next line and from the previous one, and on chart lines bows between chord names.
// Computed once per layout of the bar row from where the bars really draw their heads; painted as crescents.

#include "model/bar.h"
#include "settings/app_settings.h"
#include "sheet/engrave/beat_spacing.h"
#include "sheet/engrave/display_list.h"

#include <QList>
#include <optional>

namespace cv {

struct CrossBarTie {
    double x1 = 0;
    double x2 = 0;
    double y = 0;               // left end, and right end without yEnd
    double arch = 1;            // 1.8 for chord-name bows
    double thickness = 1;       // 2.4 for chord-name bows
    std::optional<double> yEnd; // right end of a slur
    bool above = false;         // bends upwards
    friend bool operator==(const CrossBarTie&, const CrossBarTie&) = default;
};

// Where one bar draws beat 0's note glyph box, in the bar row's coordinates.
struct CrossBarHeads {
    double x0 = 0;
    double pxPerBeat = 0;
    BeatSpacing spacing;
    double headX(double beat) const { return x0 + spacing.effBeat(beat) * pxPerBeat + 7; }
};

struct CrossBarLine {
    QList<BarPtr> bars;
    QList<double> barLengths;
    QList<double> beatUnits;
    QList<double> lefts; // left edge of each bar in the row, then the right end of the last
    QList<std::optional<CrossBarHeads>> heads; // per bar, none without a staff row
    double midY = 0;                           // the middle staff line, or the rhythm line
    double chordBowY = 0;                      // height of chord-name bows on chart lines
    double scale = 1;                          // 1.5 in print
    bool modeB = true;                         // the line's own mode
    bool showsNotes = true;
    bool hasStaff = true;
    double headerWidth = 0; // print line header in front of the bars
    int clefStepOffset = 0;
    int keyFlats = 0;
    AccidentalDisplayMode accidentalMode = AccidentalDisplayMode::keyBased;
    bool syncopationSingleGlyph = true;
    QList<AutoChordNotesMode> chordNotesModes;
    QList<QList<std::optional<QList<int>>>> voicings; // per bar, per chord block
    bool startsSong = false;                          // the line's first bar is the song's first
    double nextLineLeadingPreExtensionBeats = 0;
    std::optional<Note> nextLineFirstNote;
    std::optional<Note> prevLineLastBowedNote; // tied or slurred on
    std::optional<Barline> barlineBeforeLine;
    bool printHeaderGiven = false;
};

QList<CrossBarTie> computeCrossBarTies(const CrossBarLine& line);
QList<CrossBarTie> computeChordNameBows(const CrossBarLine& line);

// The staff step a note is drawn on in its bar (-1 for a rest): forced accidental, else key or chord.
int renderedStepOf(const Note& note, const Bar& bar, int clefStepOffset, AccidentalDisplayMode mode,
                   int keyFlats);

// Filled crescents, greatest thickness 1.6 × scale × thickness.
DisplayList crossBarTieItems(const QList<CrossBarTie>& ties, double scale, Argb color);

} // namespace cv
