#include "sheet/edit/normalize.h"

#include "model/bar_rules.h"
#include "model/beat_tolerance.h"
#include "model/multi_rest.h"
#include "model/song_geometry.h"
#include "sheet/edit/note_place_rules.h"

#include <algorithm>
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
    // Reads go through a const view, so a song's list stays shared while no bar changes.
    const QList<BarPtr>& read = bars;
    const auto bowed = [](const Note& n) { return n.bowToNext != BowToNext::none; };
    if (std::ranges::any_of(read[index]->notes, bowed)) {
        QList<Note> notes = read[index]->notes;
        bool changed = false;
        const double length = barLength(index);
        for (qsizetype j = 0; j + 1 < notes.size(); ++j) {
            if (notes[j].bowToNext != BowToNext::none &&
                !bowStaysValid(false, notes[j + 1], notes[j], length)) {
                notes[j] = withoutBow(notes[j]);
                changed = true;
            }
        }
        if (!notes.isEmpty() && notes.last().bowToNext != BowToNext::none &&
            !bowStaysValid(true, firstNoteOf(bars, index + 1), notes.last(), length)) {
            notes.last() = withoutBow(notes.last());
            changed = true;
        }
        if (changed) bars[index] = read[index]->copyWith({.notes = notes});
    }

    if (index > 0 && !read[index - 1]->notes.isEmpty()) {
        const Note& last = read[index - 1]->notes.last();
        if (last.bowToNext != BowToNext::none &&
            !bowStaysValid(true, firstNoteOf(bars, index), last, barLength(index - 1))) {
            QList<Note> before = read[index - 1]->notes;
            before.last() = withoutBow(before.last());
            bars[index - 1] = read[index - 1]->copyWith({.notes = before});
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
        QList<ChordBar> chords = std::as_const(out)[i]->chordBars;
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

namespace {
// The bars of `song` cleaned up; its own list (sharing its data) when nothing needs cleaning.
QList<BarPtr> normalizedBarsOf(const Song& song) {
    const BarLengthFn length = barLengthsOf(song);
    QList<BarPtr> bars = song.bars;
    for (int i = 0; i < bars.size(); ++i)
        sanitizeTieFlags(bars, i, length);
    return dissolveDirtyMultiRests(normalizeForTrailingPreExt(bars, length));
}
} // namespace

SongPtr normalizeSong(const Song& song) {
    return song.copyWith({.bars = normalizedBarsOf(song)});
}

SongPtr normalizeSong(const SongPtr& song) {
    QList<BarPtr> bars = normalizedBarsOf(*song);
    // A clean song stays the same object, with what it computed about its bars.
    if (bars.constData() == song->bars.constData() && bars.size() == song->bars.size()) return song;
    return song->copyWith({.bars = std::move(bars)});
}

} // namespace cv
