#include "sheet/edit/normalize.h"

#include "model/bar_rules.h"
#include "model/beat_tolerance.h"
#include "model/multi_rest.h"
#include "model/song_bar_table.h"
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

namespace {
// Bar `index`'s chord blocks cut short before the lead-in of `next`'s first chord; `out[index]` is
// written only when a block changes.
void trimBeforeLeadIn(QList<BarPtr>& out, qsizetype index, const Bar& next, const BarLengthFn& barLength) {
    const QList<ChordBar>& nextChords = next.chordBars;
    if (nextChords.isEmpty()) return;
    const ChordBar& first = nextChords.first();
    if (!(first.preExtension > 0.0) || std::abs(first.startBeat) > kBeatEps) return;
    const double cut = barLength(static_cast<int>(index)) - 4.0 * first.preExtension;
    QList<ChordBar> chords = std::as_const(out)[index]->chordBars;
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
    if (changed) out[index] = std::as_const(out)[index]->copyWith({.chordBars = chords});
}
} // namespace

QList<BarPtr> normalizeForTrailingPreExt(const QList<BarPtr>& bars, const BarLengthFn& barLength) {
    QList<BarPtr> out = bars; // shares the data until the first change
    for (qsizetype i = 0; i + 1 < bars.size(); ++i)
        trimBeforeLeadIn(out, i, *bars[i + 1], barLength);
    return out;
}

namespace {
// The bars of `song` cleaned up (its own list, sharing its data, when nothing needs cleaning), and
// whether a multi-bar rest was dissolved.
std::pair<QList<BarPtr>, bool> normalizedBarsOf(const Song& song) {
    const BarLengthFn length = barLengthsOf(song);
    QList<BarPtr> bars = song.bars;
    for (int i = 0; i < bars.size(); ++i)
        sanitizeTieFlags(bars, i, length);
    const QList<BarPtr> trimmed = normalizeForTrailingPreExt(bars, length);
    QList<BarPtr> out = dissolveDirtyMultiRests(trimmed);
    const bool dissolved = out.constData() != trimmed.constData();
    return {std::move(out), dissolved};
}

NormalizedSong normalizedSongOf(const SongPtr& song, QList<BarPtr> bars, bool dissolved) {
    // Dropped bows and shortened blocks leave nothing for another round; a dissolved rest can let an
    // earlier rest reach further, over bars with content.
    if (bars.constData() == song->bars.constData() && bars.size() == song->bars.size()) return {song, true};
    return {song->copyWith({.bars = std::move(bars)}), !dissolved};
}

// What the passes read of a bar besides its notes and chord blocks: its length and its rest's span.
bool sameLengthAndRest(const Bar& a, const Bar& b) {
    return a.timeSigNumerator == b.timeSigNumerator && a.timeSigDenominator == b.timeSigDenominator &&
           a.multiRestCount == b.multiRestCount;
}

// The bars of `song` that are not `before`'s own, or none when the passes must look at every bar.
std::optional<QList<int>> barsChangedSince(const Song& before, const Song& song) {
    if (before.timeSigNumerator != song.timeSigNumerator ||
        before.timeSigDenominator != song.timeSigDenominator)
        return std::nullopt;
    std::optional<QList<int>> changed = replacedBars(before, song);
    if (!changed) return std::nullopt;
    for (const int i : std::as_const(*changed))
        if (!sameLengthAndRest(*before.bars[i], *song.bars[i])) return std::nullopt;
    return changed;
}
} // namespace

SongPtr normalizeSong(const Song& song) {
    return song.copyWith({.bars = normalizedBarsOf(song).first});
}

SongPtr normalizeSong(const SongPtr& song) {
    auto [bars, dissolved] = normalizedBarsOf(*song);
    // A clean song stays the same object, with what it computed about its bars.
    return normalizedSongOf(song, std::move(bars), dissolved).song;
}

NormalizedSong normalizeEditedSong(const SongPtr& song, const SongPtr& cleanBefore) {
    const std::optional<QList<int>> changed =
        cleanBefore ? barsChangedSince(*cleanBefore, *song) : std::nullopt;
    if (!changed) {
        auto [bars, dissolved] = normalizedBarsOf(*song);
        return normalizedSongOf(song, std::move(bars), dissolved);
    }
    // Every other bar reads what it read when it passed the clean-up before. The bows read the notes
    // of a bar and of the next and change bows alone; a bar's chord blocks are cut before the next
    // bar's lead-in; a rest reads whether its bars hold notes or blocks. So each changed bar reaches
    // the bar before it.
    const int n = static_cast<int>(song->bars.size());
    // The same time signatures: the lengths the song before computed.
    const BarLengthFn length = barLengthsOf(*cleanBefore);
    QList<BarPtr> bars = song->bars;
    for (const int i : std::as_const(*changed))
        sanitizeTieFlags(bars, i, length);
    std::vector<int> reach; // ascending: each changed bar and the one before it
    for (const int i : std::as_const(*changed))
        for (int j = std::max(i - 1, reach.empty() ? 0 : reach.back() + 1); j <= i; ++j)
            reach.push_back(j);
    for (const int i : reach) {
        const BarPtr next = i + 1 < n ? std::as_const(bars)[i + 1] : nullptr;
        if (next) trimBeforeLeadIn(bars, i, *next, length);
    }
    // The same rest counts: a rest covers the bars it covered before.
    bool dissolved = false;
    int lastHead = -1;
    const QList<int>& heads = songBarTable(*cleanBefore).restHeads;
    for (const int i : reach) {
        const int head = heads[i];
        if (head <= lastHead) continue;
        lastHead = head;
        if (!multiRestHoldsContent(bars, head)) continue;
        bars[head] = std::as_const(bars)[head]->copyWith({.clearMultiRest = true});
        dissolved = true;
    }
    return normalizedSongOf(song, std::move(bars), dissolved);
}

} // namespace cv
