#pragma once
// Three songs of different kinds for whole-page tests: a 64-bar chord chart with repeats, voltas,
// lyrics, section labels and a time change; a folk tune written out on the staff with lyrics; and a
// groove chart with one-bar repeats, a multi-bar rest, slashes and jumps.

#include "model/song.h"
#include "model/song_builders.h"

#include <QStringList>

namespace cv::test {

inline Note pitch(double start, double length, int midi) {
    return Note{.startBeat = start, .lengthBeats = length, .pitchMidi = midi};
}

// 64 bars in four sections of sixteen: A with a repeated eight-bar phrase and two endings, B, A
// again, and a coda section in 3/4 for eight bars that returns to 4/4.
inline SongPtr harbourLights() {
    const QStringList a{"Cmaj7", "Am7", "Dm7", "G7", "Em7", "A7", "Dm7", "G7"};
    const QStringList b{"Fmaj7", "Fm6", "Em7", "A7", "Dm7", "G7", "C6", "C6"};
    const QStringList words{"the", "harbour", "lights", "are", "burning", "low", "to-", "night"};
    SongFields f;
    f.title = QStringLiteral("Harbour Lights");
    f.composer = QStringLiteral("M. Okafor");
    f.tempoBpm = 132;
    f.playStyle = QStringLiteral("Medium swing");
    f.feel = SongFeel::swing;
    f.keyName = QStringLiteral("C-Dur");
    for (int i = 0; i < 64; ++i) {
        Bar bar;
        const int section = i / 16;
        const QString name = (section == 1 ? b : a)[i % 8];
        if (i >= 40 && i < 48) {
            if (i == 40) {
                bar.timeSigNumerator = 3;
                bar.timeSigDenominator = 4;
            }
            bar.chordBars = {chord(0, 3, name)};
        } else {
            if (i == 48) {
                bar.timeSigNumerator = 4;
                bar.timeSigDenominator = 4;
            }
            bar.chordBars = i % 2 ? QList<ChordBar>{chord(0, 2, name), chord(2, 2, a[(i + 3) % 8])}
                                  : QList<ChordBar>{chord(0, 4, name)};
        }
        if (i < 16) bar.lyrics = words[i % 8];
        if (i % 16 == 0) bar.sectionLabel = QStringList{"A", "B", "A", "Coda"}[section];
        bar.chordBars.detach();
        f.bars.append(Bar::make(std::move(bar)));
    }
    // Bars 1-8 repeat; bar 8 is the first ending, bar 9 the second.
    auto bars = f.bars;
    bars[0] = bars[0]->copyWith({.leadingRepeat = true});
    bars[8] = bars[8]->copyWith({.endBarline = Barline::repeatEnd});
    bars[9] = bars[9]->copyWith({.endBarline = Barline::doubleBarline});
    bars[31] = bars[31]->copyWith({.endBarline = Barline::doubleBarline});
    bars[63] = bars[63]->copyWith({.endBarline = Barline::finalDouble});
    f.bars = bars;
    f.voltaPairs = {VoltaPair::make(8, 8, 9, 9)};
    return Song::make(std::move(f));
}

// Sixteen bars of 6/8 on the staff, with lyrics under the notes.
inline SongPtr meadowSong() {
    SongFields f;
    f.title = QStringLiteral("The Meadow Gate");
    f.composer = QStringLiteral("Trad.");
    f.tempoBpm = 96;
    f.timeSigNumerator = 6;
    f.timeSigDenominator = 8;
    f.keySigSharps = 1;
    f.keyName = QStringLiteral("G-Dur");
    const QList<QList<Note>> phrases{
        {pitch(0, 1, 67), pitch(1, 0.5, 69), pitch(1.5, 1, 71), pitch(2.5, 0.5, 72)},
        {pitch(0, 1.5, 74), pitch(1.5, 1.5, 71)},
        {pitch(0, 1, 72), pitch(1, 0.5, 71), pitch(1.5, 1, 69), pitch(2.5, 0.5, 67)},
        {pitch(0, 1.5, 69), rest(1.5, 1.5)},
    };
    const QStringList chords{"G", "G", "C", "D7", "G", "Em", "Am7", "D7"};
    const QStringList words{"Down by the", "mea- dow", "gate we",    "go,",
                            "where the",   "wil- low", "branch- es", "grow"};
    for (int i = 0; i < 16; ++i) {
        Bar bar;
        bar.modus = BarModus::modeB;
        bar.notes = phrases[i % 4];
        bar.chordBars = {chord(0, 3, chords[i % 8])};
        bar.lyrics = words[i % 8];
        if (i == 0) bar.sectionLabel = QStringLiteral("Verse");
        if (i == 8) bar.sectionLabel = QStringLiteral("Chorus");
        if (i == 15) bar.endBarline = Barline::finalDouble;
        f.bars.append(Bar::make(std::move(bar)));
    }
    return Song::make(std::move(f));
}

// A groove chart: slashes, one-bar repeats, a four-bar rest, a segno and a jump to the coda.
inline SongPtr grooveChart() {
    SongFields f;
    f.title = QStringLiteral("Northbound");
    f.composer = QStringLiteral("J. Lindqvist");
    f.tempoBpm = 104;
    f.playStyle = QStringLiteral("Funk");
    f.keySigFlats = 2;
    f.keyName = QStringLiteral("B-Dur");
    for (int i = 0; i < 28; ++i) {
        Bar bar;
        if (i >= 4 && i < 8) {
            bar.repeatPrevBar = i % 2 == 1;
            if (!bar.repeatPrevBar) bar.chordBars = {chord(0, 4, QStringLiteral("Bb7"))};
        } else if (i == 12) {
            bar.multiRestCount = 4;
        } else if (i > 12 && i < 16) {
        } else {
            bar.chordBars = {chord(0, 2, i % 4 < 2 ? QStringLiteral("Bb7") : QStringLiteral("Eb9")),
                             chord(2, 2, i == 11 ? QStringLiteral("N.C.") : QStringLiteral("/"))};
        }
        if (i == 4) bar.segnoMarker = true;
        if (i == 19) bar.jumpInstruction = JumpInstruction::dsAlCoda;
        if (i == 20) bar.codaMarker = true;
        if (i == 0) bar.sectionLabel = QStringLiteral("Intro");
        if (i == 27) bar.endBarline = Barline::finalDouble;
        f.bars.append(Bar::make(std::move(bar)));
    }
    return Song::make(std::move(f));
}

} // namespace cv::test
