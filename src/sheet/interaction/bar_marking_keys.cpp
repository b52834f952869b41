/*
 * Chooses the anchor and head a keyboard step starts from and leaves the step itself to
 * stepBarMarking. The inputs are tried from the most specific to the least, and the first usable
 * one decides.
 */
#include "sheet/interaction/bar_marking_keys.h"

#include <algorithm>

namespace cv {

std::optional<BarMarking> barMarkStep(const Song& song, const BarMarkInputs& in, int direction, bool extend) {
    const int n = static_cast<int>(song.bars.size());
    if (n == 0) return std::nullopt;
    const auto selected = [&](std::optional<int> b) { return b && in.selectedBars.contains(*b); };
    const auto valid = [&](int b) { return b >= 0 && b < n; };
    // Both ends must still be selected and lie within the song, as stored ends can outlive a
    // change of either.
    if (!in.selectedBars.isEmpty() && selected(in.anchor) && selected(in.head) && valid(*in.anchor) &&
        valid(*in.head))
        return stepBarMarking(song, *in.anchor, extend, *in.head, direction);
    if (in.selectedBars.size() < 2) {
        if (in.currentBar && valid(*in.currentBar))
            return stepBarMarking(song, *in.currentBar, extend, *in.currentBar, direction);
        // With nothing to start from, the first markable bar is marked whatever the direction, or
        // bar 0 when there is none.
        const int first = nextMarkableBar(song, -1, 1).value_or(0);
        return BarMarking{first, first, {first}};
    }
    QList<int> sorted = in.selectedBars;
    std::sort(sorted.begin(), sorted.end());
    // For bars 2, 3 and 5 a forward step moves 5 with 2 fixed; a backward step moves 2 with 5
    // fixed.
    const bool forwards = direction >= 0;
    const int head = forwards ? sorted.last() : sorted.first();
    const int anchor = forwards ? sorted.first() : sorted.last();
    return stepBarMarking(song, anchor, extend, head, direction);
}

} // namespace cv
