#pragma once
// Chord layouts written as text, for the chord editing tests: "Am@0+1 G@2+2" is Am from beat 0
// for 1 beat and G from beat 2 for 2 beats; "-" is a bar without chord blocks; bars of a song are
// separated by "|".

#include "edit_fixtures.h"

#include <QStringList>

namespace cv::test {

inline QList<ChordBar> parseChords(const QString& text) {
    QList<ChordBar> out;
    for (const QString& item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (item == QLatin1String("-")) continue;
        const qsizetype at = item.lastIndexOf(QLatin1Char('@'));
        const QStringList span = item.mid(at + 1).split(QLatin1Char('+'));
        out << ChordBar{
            .startBeat = span[0].toDouble(), .lengthBeats = span[1].toDouble(), .chord = item.left(at)};
    }
    return out;
}

inline QString chordsText(const QList<ChordBar>& chords) {
    QStringList items;
    for (const ChordBar& c : chords)
        items << QStringLiteral("%1@%2+%3").arg(c.chord).arg(c.startBeat).arg(c.lengthBeats);
    return items.isEmpty() ? QStringLiteral("-") : items.join(QLatin1Char(' '));
}

// A song of 4/4 bars with the chords of each bar.
inline SongPtr chordSong(const QString& text, SongFields fields = {}) {
    QList<BarPtr> bars;
    for (const QString& bar : text.split(QLatin1Char('|')))
        bars << Bar::make({.chordBars = parseChords(bar)});
    return songWith(bars, std::move(fields));
}

inline QString chordsText(const Song& song) {
    QStringList bars;
    for (const BarPtr& bar : song.bars)
        bars << chordsText(bar->chordBars);
    return bars.join(QLatin1String(" | "));
}

inline SongPtr withBar(const SongPtr& song, int index, const Bar::Changes& changes) {
    QList<BarPtr> bars = song->bars;
    bars[index] = bars[index]->copyWith(changes);
    return song->copyWith({.bars = bars});
}

} // namespace cv::test
