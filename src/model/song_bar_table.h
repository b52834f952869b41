#pragma once
// Per-bar lookups derived from a song's bars, computed once per song object so that queries
// asked for every bar (start beats, time signatures, rest heads, repeated chords) stay linear.

#include "model/song.h"

#include <QList>

namespace cv {

// A time signature as (den, num): the note value of one beat and the beats per bar.
struct TimeSig {
    int den = 4;
    int num = 4;
    friend bool operator==(const TimeSig&, const TimeSig&) = default;
};

struct SongBarTable {
    QList<TimeSig> timeSigs;    // per bar: the time signature in force
    QList<double> startBeats;   // per bar and one more: running sums of bar lengths (last = song length)
    bool endsAscending = true;  // no bar has a negative or undefined length, so bar ends can be searched
    QList<int> restHeads;       // per bar: head of the multi-bar rest that covers or starts it, or -1
    QList<int> soundingSources; // per bar: nearest bar at or before it that is not a one-bar repeat, or -1
    QList<int> shownBefore;     // per bar and one more: how many bars before it are not hidden
    QList<int> chordedSources;  // per bar: nearest bar at or before it that has chord blocks, or -1
};

// The song's table, computed on first use.
const SongBarTable& songBarTable(const Song& song);

} // namespace cv
