#pragma once
// Songs more than one benchmark measures.
#include "model/song.h"

#include <QStringList>

namespace cv {

// Bar `i` of the benches' long road: two chords from a cycle of eight changes.
inline Bar longRoadBar(int i) {
    static const QStringList changes{"Cmaj7", "Am7", "Dm7", "G7", "Em7", "A7", "Dm7", "G7"};
    Bar bar;
    bar.chordBars = {ChordBar{.lengthBeats = 2, .chord = changes[i % 8]},
                     ChordBar{.startBeat = 2, .lengthBeats = 2, .chord = changes[(i + 3) % 8]}};
    return bar;
}

// The three notes the long road's melody bars hold.
inline QList<Note> longRoadMelody() {
    return {Note{.lengthBeats = 1, .pitchMidi = 72}, Note{.startBeat = 1, .lengthBeats = 1, .pitchMidi = 74},
            Note{.startBeat = 2, .lengthBeats = 2, .pitchMidi = 76}};
}

// 300 bars of two chords each, a melody of three notes in every third bar.
inline SongPtr threeHundredBarsWithNotes() {
    SongFields f;
    f.title = QStringLiteral("Long Road");
    for (int i = 0; i < 300; ++i) {
        Bar bar = longRoadBar(i);
        if (i % 3 == 0) bar.notes = longRoadMelody();
        f.bars.append(Bar::make(std::move(bar)));
    }
    return Song::make(std::move(f));
}

// 100 bars at 120 bpm, a chord in each and a melody in eighths.
inline SongPtr hundredBarSong() {
    const QStringList chords = {"Cmaj7", "Am7", "Dm7", "G7", "Em7", "A7", "Dm9", "G13"};
    const int scale[] = {60, 62, 64, 65, 67, 69, 71, 72};
    QList<BarPtr> bars;
    for (int b = 0; b < 100; ++b) {
        QList<Note> notes;
        for (int e = 0; e < 8; ++e) {
            notes << Note{
                .startBeat = e * 0.5, .lengthBeats = 0.5, .pitchMidi = scale[(b * 3 + e * 5) % 8] + 12};
        }
        bars << Bar::make(
            {.chordBars = {{.startBeat = 0, .lengthBeats = 4, .chord = chords[b % chords.size()]}},
             .notes = notes});
    }
    return Song::make({.tempoBpm = 120, .bars = bars});
}

} // namespace cv
