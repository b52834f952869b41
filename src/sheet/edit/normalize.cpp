#include "sheet/edit/normalize.h"

#include "model/bar_rules.h"
#include "model/beat_tolerance.h"
#include "model/multi_rest.h"
#include "model/song_geometry.h"
#include "sheet/edit/note_place_rules.h"

#include <cmath>

namespace cv {

namespace {

std::optional<Note> firstNoteOf(const QList<BarPtr>& bars, int index) {
    if (!validBar(bars, index) || bars[index]->notes.isEmpty()) return std::nullopt;
    return bars[index]->notes.first();
}

Note withoutBow(const Note& n) {
    return n.copyWith({.bowToNext = BowToNext::none});
}

} // namespace

BarLengthFn barLengthsOf(const Song& song) {
    return [&song](int bar) { return barLengthInBeatsAt(song, bar); };
}

void sanitizeTieFlags(QList<BarPtr>& bars, int index, const BarLengthFn& barLength) {
    if (!validBar(bars, index)) return;
    QList<Note> notes = bars[index]->notes;
    bool changed = false;
    const double length = barLength(index);
    for (qsizetype j = 0; j + 1 < notes.size(); ++j) {
        if (notes[j].bowToNext != BowToNext::none && !bowStaysValid(false, notes[j + 1], notes[j], length)) {
            notes[j] = withoutBow(notes[j]);
            changed = true;
        }
    }
    if (!notes.isEmpty() && notes.last().bowToNext != BowToNext::none &&
        !bowStaysValid(true, firstNoteOf(bars, index + 1), notes.last(), length)) {
        notes.last() = withoutBow(notes.last());
        changed = true;
    }
    if (changed) bars[index] = bars[index]->copyWith({.notes = notes});

    if (index > 0 && !bars[index - 1]->notes.isEmpty()) {
        const Note& last = bars[index - 1]->notes.last();
        if (last.bowToNext != BowToNext::none &&
            !bowStaysValid(true, firstNoteOf(bars, index), last, barLength(index - 1))) {
            QList<Note> before = bars[index - 1]->notes;
            before.last() = withoutBow(before.last());
            bars[index - 1] = bars[index - 1]->copyWith({.notes = before});
        }
    }
}

QList<BarPtr> normalizeForTrailingPreExt(const QList<BarPtr>& bars, const BarLengthFn& barLength) {
    QList<BarPtr> out = bars; // shares the data until the first change
    for (qsizetype i = 0; i + 1 < bars.size(); ++i) {
        const QList<ChordBar>& nextChords = bars[i + 1]->chordBars;
        if (nextChords.isEmpty()) continue;
        const ChordBar& first = nextChords.first();
        if (!(first.preExtension > 0.0) || std::abs(first.startBeat) > kBeatEps) continue;
        const double cut = barLength(static_cast<int>(i)) - 4.0 * first.preExtension;
        QList<ChordBar> chords = out[i]->chordBars;
        bool changed = false;
        for (qsizetype k = chords.size() - 1; k >= 0; --k) {
            const ChordBar c = chords[k];
            if (c.startBeat + c.lengthBeats <= cut + kBeatEps) break;
            if (c.startBeat < cut - kBeatEps) {
                chords[k] = c.copyWith({.lengthBeats = cut - c.startBeat});
            } else {
                chords.removeAt(k);
            }
            changed = true;
        }
        if (changed) out[i] = out[i]->copyWith({.chordBars = chords});
    }
    return out;
}

SongPtr normalizeSong(const Song& song) {
    const BarLengthFn length = barLengthsOf(song);
    QList<BarPtr> bars = song.bars;
    for (int i = 0; i < bars.size(); ++i)
        sanitizeTieFlags(bars, i, length);
    bars = dissolveDirtyMultiRests(normalizeForTrailingPreExt(bars, length));
    return song.copyWith({.bars = bars});
}

} // namespace cv
