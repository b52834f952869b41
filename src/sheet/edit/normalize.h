#pragma once
// The clean-up every normalising commit runs on the new song: bows that no longer connect two
// notes, chord blocks that reach into the next bar's pre-extension, and multi-bar rests whose
// bars received content.

#include "model/song.h"

#include <QList>
#include <functional>

namespace cv {

using BarLengthFn = std::function<double(int bar)>;

// The lengths of `song`'s bars (index clamped to the song).
BarLengthFn barLengthsOf(const Song& song);

SongPtr normalizeSong(const Song& song);
// The same clean-up; `song` itself when it needs none.
SongPtr normalizeSong(const SongPtr& song);

struct NormalizedSong {
    SongPtr song;       // `song` itself when it needs no clean-up
    bool clean = false; // a clean-up of it would find nothing to do
};
// The clean-up of an edited song. `cleanBefore` (or null) is a song a clean-up leaves as it is, such as
// the song before the edit: while the bars keep their count, time signatures and rest counts, only the
// bars that differ from its own and their neighbours are looked at. The result is the whole clean-up's.
NormalizedSong normalizeEditedSong(const SongPtr& song, const SongPtr& cleanBefore);

// Drops the bows of bar `index` (and the bow into it from the bar before) that no longer connect
// two adjacent notes of matching pitch. Rewrites at most those two entries of `bars`.
void sanitizeTieFlags(QList<BarPtr>& bars, int index, const BarLengthFn& barLength);

// Chord blocks of a bar that reach into the lead-in of the next bar's first chord are shortened
// or removed. Returns `bars` itself (sharing its data) when nothing changes.
QList<BarPtr> normalizeForTrailingPreExt(const QList<BarPtr>& bars, const BarLengthFn& barLength);

} // namespace cv
