#pragma once
// Songs that crowd a line: segno and coda on bars that start lines (one beside a long chord name), four
// long chord names in each bar at six bars a line, and start repeats at line starts, one of them a
// bar's own as an import stores it.

#include "model/song_builders.h"

#include <QStringList>

namespace cv::test {

inline Bar::Changes crowdedChordsOf(const QStringList& names, double beats = 4) {
    QList<ChordBar> chords;
    const double each = beats / names.size();
    for (int i = 0; i < names.size(); ++i)
        chords << chord(i * each, each, names[i]);
    return {.chordBars = chords};
}

// Segno and coda on bars that start lines (and on one right after a bar whose last name is long), with
// names that start at the bar's left edge.
inline SongPtr crowdedMarkerSong() {
    QList<BarPtr> bars = plainBars(12);
    const QList<QStringList> names{{"Cmaj7"}, {"Dm7", "G7"},   {"Am7"},   {"Ebm11", "Em"}, {"Fmaj7"}, {"Bb7"},
                                   {"Ebm11"}, {"Ebm11", "Em"}, {"Cmaj7"}, {"A7"},          {"Dm7"},   {"G7"}};
    for (int i = 0; i < bars.size(); ++i)
        bars[i] = bars[i]->copyWith(crowdedChordsOf(names[i]));
    bars[4] = bars[4]->copyWith({.segnoMarker = true});
    bars[8] = bars[8]->copyWith({.codaMarker = true});
    bars[5] = bars[5]->copyWith({.codaMarker = true, .segnoMarker = true});
    return songOf(bars, SongFields{.barsPerLine = 4});
}

// Four one-beat chords with long names in each bar, six bars a line.
inline SongPtr crowdedDenseSong() {
    QList<BarPtr> bars = plainBars(12);
    const QList<QStringList> names{{"Cmmaj7", "C6", "Cmaj13", "Cm13"},
                                   {"Fmaj7#11", "Bb13", "Ebmaj9", "Abm9"}};
    for (int i = 0; i < bars.size(); ++i)
        bars[i] = bars[i]->copyWith(crowdedChordsOf(names[i % 2]));
    return songOf(bars, SongFields{.barsPerLine = 6});
}

// Start repeats at line starts: the song's first bar, a repeat stored as the end of the bar before,
// and a bar with its own start repeat as an import makes it.
inline SongPtr crowdedRepeatSong() {
    QList<BarPtr> bars = plainBars(12);
    for (int i = 0; i < bars.size(); ++i)
        bars[i] = bars[i]->copyWith(crowdedChordsOf({i % 2 ? "Am7" : "Cmaj7"}));
    bars[0] = bars[0]->copyWith({.leadingRepeat = true});
    bars[3] = bars[3]->copyWith({.endBarline = Barline::repeatStart});
    bars[7] = bars[7]->copyWith({.endBarline = Barline::repeatEnd});
    bars[8] = bars[8]->copyWith({.leadingRepeat = true});
    bars[11] = bars[11]->copyWith({.endBarline = Barline::repeatEnd});
    return songOf(bars, SongFields{.barsPerLine = 4});
}

} // namespace cv::test
