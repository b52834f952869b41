#pragma once
// What the page gives one sheet line: its bars with their lengths and display facts, the rows the page
// geometry reserves, the print line header, and the bars' neighbours across the line's ends. Computed
// from the song and the settings alone; the page adds its selection state and handlers.

#include "model/song.h"
#include "model/song_bar_table.h"
#include "settings/app_settings.h"

#include <QList>
#include <optional>

namespace cv {

class PageGeometry;

// The print-mode line header in front of a line's first bar.
struct PrintHeaderSpec {
    double height = 82;
    bool modeB = false;
    bool bassClef = false;
    int sharps = 0;
    int flats = 0;
    int numerator = 4; // the song's own time signature, not the one in force at the line
    int denominator = 4;
    bool firstLine = false;
    bool repeatStart = false;
    bool operator==(const PrintHeaderSpec&) const = default;
};

// Voicing of each chord block of a bar (none for a block without one).
using BarVoicings = QList<std::optional<QList<int>>>;

struct LineData {
    int line = 0;
    QList<BarPtr> bars;
    int firstBarIndex = 0;
    QList<int> slotSpans; // rest length for a multi-bar rest's head, 0 for the bars it covers, else 1
    int slotCount = 0;
    QList<double> barLengths; // quarter beats
    QList<double> beatUnits;
    QList<std::optional<TimeSig>> shownTimeSigs;
    QList<int> visibleBarNumbers; // running number among the bars that are not hidden
    QList<AutoChordNotesMode> chordNotesModes;
    QList<BarVoicings> voicings;
    std::optional<PrintHeaderSpec> printHeader;
    double printHeaderWidth = 0;
    std::optional<Barline> barlineBeforeLine;
    std::optional<Note> nextLineFirstNote;
    std::optional<Note> prevLineLastBowedNote;
    double nextLineLeadingPreExtensionBeats = 0;

    // Rows the page geometry reserves for the line.
    double topGap = 0;
    double markerRowHeight = 0;
    double voltaRowHeight = 0;
    double nameRoom = 0; // print: below the volta row, for the chord names that rise above the bars
    std::optional<double> printBottomPad; // print only
    bool lineInModeB = false;
    double barHeight = 82;

    // Line-break buttons (screen only).
    bool canPullUp = false;
    bool canPushDown = false;

    bool print = false;

    // barLengths[i], or 4 for a bar outside the line.
    double barLengthOf(int i) const;

    friend bool operator==(const LineData& a, const LineData& b);
};

// The line's data. `songVoicings` is the page's voicing of every bar of the song for the voicing setting in
// force; `geometry` is the page geometry of the same song, settings and print flag.
LineData buildLineData(const Song& song, int line, const AppSettings& settings, bool print,
                       const PageGeometry& geometry, const QList<BarVoicings>& songVoicings);

// The bars of `now` that differ from `before` in their lyrics alone, when the songs differ in nothing
// else (fields, bar count, line starts); none when the change reaches further. Such a change leaves
// every table of the song as it was, so a line that neither holds nor borders one of these bars,
// nor starts after one carrying the chord into it, keeps its data.
std::optional<QList<int>> lyricsOnlyChanges(const Song& before, const Song& now);

// The last note of the bar before the line when it is tied or slurred on and not a rest.
std::optional<Note> prevSystemLastBowedManualNote(const Song& song, int line);
// The first note of the next line's first bar.
std::optional<Note> nextSystemFirstManualNote(const Song& song, int line);

} // namespace cv
