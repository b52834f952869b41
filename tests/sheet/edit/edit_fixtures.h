#pragma once
// Small songs and notes for the editing tests.

#include "model/song.h"
#include "model/song_builders.h"
#include "sheet/edit/edit_document.h"
#include "sheet/edit/note_ops.h"
#include "sheet/edit/selection.h"

#include <QList>
#include <QString>

namespace cv::test {

inline QList<BarPtr> emptyBars(int count) {
    QList<BarPtr> bars;
    for (int i = 0; i < count; ++i)
        bars << Bar::make();
    return bars;
}

inline SongPtr songWith(QList<BarPtr> bars, SongFields fields = {}) {
    fields.bars = std::move(bars);
    return Song::make(std::move(fields));
}

inline SongPtr emptySong(int count, SongFields fields = {}) {
    return songWith(emptyBars(count), std::move(fields));
}

// A song of `count` empty bars with bar `index` replaced.
inline SongPtr songWithBar(int count, int index, Bar bar, SongFields fields = {}) {
    QList<BarPtr> bars = emptyBars(count);
    bars[index] = Bar::make(std::move(bar));
    return songWith(bars, std::move(fields));
}

inline Note triplet(double start, double length, int index, int pitch = 71) {
    return Note{.startBeat = start,
                .lengthBeats = length,
                .pitchMidi = pitch,
                .tupletRatio = 3,
                .tupletIndex = index};
}
inline ChordBar chordAt(const char* text, double start, double length) {
    return ChordBar{.startBeat = start, .lengthBeats = length, .chord = QString::fromUtf8(text)};
}

inline Selection barsSelected(QList<int> bars) {
    Selection s;
    s.bars = std::move(bars);
    return s;
}

// Start and length of each note, for compact comparisons.
inline QList<std::pair<double, double>> spans(const QList<Note>& notes) {
    QList<std::pair<double, double>> out;
    for (const Note& n : notes)
        out << std::pair{n.startBeat, n.lengthBeats};
    return out;
}
inline QList<std::pair<double, double>> spans(const QList<ChordBar>& chords) {
    QList<std::pair<double, double>> out;
    for (const ChordBar& c : chords)
        out << std::pair{c.startBeat, c.lengthBeats};
    return out;
}

// The rest piece under a beat from written rests alone (the notation also splits the gaps between
// notes; these tests need only the written ones).
inline std::optional<RestPiece> writtenRestAt(const QList<Note>& notes, double, double beat, double) {
    for (const Note& n : notes) {
        if (n.isRest && !n.tupletRatio && n.startBeat - 1e-4 <= beat &&
            beat < n.startBeat + n.lengthBeats - 1e-4) {
            return RestPiece{n.startBeat, n.lengthBeats};
        }
    }
    return std::nullopt;
}

} // namespace cv::test
