#pragma once
// Lines, beats and time signatures of a song, and the chords that one-bar repeats sound.
// Pure queries on one song value; an index out of range answers 0, none or an empty list.

#include "model/song.h"
#include "model/song_bar_table.h"

#include <QList>
#include <optional>

namespace cv {

// First bar of every sheet line, computed once per song object. Empty for a song without bars.
const QList<int>& lineStarts(const Song& song);

int lineCount(const Song& song);

// Gives `now` the line starts and the bar table of `before` where the bars that differ between the
// two leave them as they are, so that an edit of a few bars does not walk every bar again to
// compute them; anything else is computed on first use as ever.
void shareLineStartsAndBarTable(const Song& before, const Song& now);
// The indices of the bars `now` holds in place of `before`'s own objects, ascending; none when the
// songs hold different numbers of bars.
std::optional<QList<int>> replacedBars(const Song& before, const Song& now);
int barsInLine(const Song& song, int line); // bars, not slots
int lineOfBar(const Song& song, int bar);   // last line starting at or before the bar
int colOfBar(const Song& song, int bar);    // position of the bar within its line
int firstBarOfLine(const Song& song, int line);
int slotsInLine(const Song& song, int line); // a multi-bar rest counts once
QList<int> slotHeadsInLine(const Song& song, int line);

TimeSig timeSigAt(const Song& song, int bar);
double barLengthInBeatsAt(const Song& song, int bar); // quarter-note beats: 6/8 gives 3.0
double barStartBeat(const Song& song, int bar);       // bar count gives the song's length
int barIndexAtBeat(const Song& song,
                   double beat); // a beat within 1e-9 before a bar end counts to the next bar

// The counting unit of a time signature in quarter-note beats (a dotted quarter in 6/8, 9/8, 12/8).
double beatUnitInBeats(int num, int den);

// Whether the sheet writes a time signature at the bar: only where it changes.
bool showsTimeSigAt(const Song& song, int bar);

// Chord blocks that sound in the bar: those of the nearest bar at or before it that is not a one-bar repeat.
QList<ChordBar> soundingChordsAt(const Song& song, int bar);
// The bars as they sound: each one-bar repeat carries the chords it repeats.
QList<BarPtr> soundingBars(const Song& song);

// The bar's own mode, else its line's, else the song's.
AutoChordNotesMode effectiveAutoChordNotesMode(const Song& song, int bar);

} // namespace cv
