/*
 * Moves a marking cursor through the bars and builds the marked set around it; stepBarMarking
 * takes its landing bar from nextMarkableBar.
 */
#include "model/bar_marking.h"

#include "model/multi_rest.h"

#include <algorithm>

namespace cv {

std::optional<int> nextMarkableBar(const Song& song, int from, int step) {
    if (step == 0) return std::nullopt; // would never leave the bars
    const qint64 n = song.bars.size();
    // The 64-bit index keeps a large step from overflowing before the range test ends the walk.
    for (qint64 i = qint64(from) + step; i >= 0 && i < n; i += step) {
        const int bar = static_cast<int>(i);
        if (!song.bars[bar]->hidden && !isCoveredByMultiRest(song, bar)) return bar;
    }
    return std::nullopt;
}

BarMarking stepBarMarking(const Song& song, int anchor, bool extend, int cursor, int step) {
    // With no bar left to land on, the cursor stays put.
    const int moved = nextMarkableBar(song, cursor, step).value_or(cursor);
    BarMarking r;
    if (extend) {
        r.anchor = anchor;
        r.cursor = moved;
        for (qint64 i = std::min(anchor, moved); i <= std::max(anchor, moved); ++i)
            r.marked.insert(static_cast<int>(i));
    } else {
        r.anchor = moved;
        r.cursor = moved;
        r.marked.insert(moved);
    }
    return r;
}

} // namespace cv
