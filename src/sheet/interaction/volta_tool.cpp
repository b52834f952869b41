/*
 * Works out which bars a drag selects for two repeat endings and builds the resulting song,
 * keeping no state of its own. The first ending's last bar decides where the second may start, so
 * commitFirstEnding comes before decideSecondEnding, and commitSecondEnding takes the finished
 * pair. Changes go into copied bars and lists, and the song passed in stays as it was.
 */
#include "sheet/interaction/volta_tool.h"

#include "model/bar_rules.h"

namespace cv {

std::optional<int> voltaToolEndBar(int start, std::optional<int> under, std::optional<double> underCentre,
                                   double x) {
    if (!under) return std::nullopt;
    const int b = *under;
    if (b == start) return b;
    if (!underCentre) return std::nullopt;
    // Dragging right over bar 5 with its middle at 500, x = 480 ends at bar 4 and x = 500 at bar
    // 5. Dragging left mirrors this.
    if (start < b) return x < *underCentre ? b - 1 : b;
    return x > *underCentre ? b + 1 : b;
}

int firstShownBarAfter(const Song& song, int bar) {
    const int count = int(song.bars.size());
    // A negative bar starts the search at 0.
    int r = std::max(bar + 1, 0);
    while (r < count && song.bars[r]->hidden)
        ++r;
    return std::min(r, count);
}

FirstEndingCommit commitFirstEnding(const SongPtr& song, int first, int last) {
    FirstEndingCommit c;
    const int count = int(song->bars.size());
    // The second ending needs a bar to stand on: one that exists and is shown.
    if (first < 0 || last < first || last + 1 >= count || firstShownBarAfter(*song, last) >= count) {
        c.status = VoltaToolStatus{VoltaToolStatus::Kind::v1NeedsFollowingBar, 0};
        return c;
    }
    // The checks above leave last between 0 and count - 2, so the index is valid.
    const Barline end = song->bars[last]->endBarline;
    if (end == Barline::repeatEnd || end == Barline::repeatBoth) {
        c.song = song;
        return c;
    }
    QList<BarPtr> bars = song->bars;
    bars[last] = bars[last]->copyWith({.endBarline = Barline::repeatEnd});
    c.song = song->copyWith({.bars = bars});
    c.status = VoltaToolStatus{VoltaToolStatus::Kind::autoRepeatAdded, last + 1};
    return c;
}

SecondEndingRange decideSecondEnding(const Song& song, int volta1Last, int first, int last) {
    const int r = firstShownBarAfter(song, volta1Last);
    // With r = 5, a drag 4..6 becomes 5..6, while 4..4 never reaches r and is refused.
    if (first == r - 1 && last >= r) first = r;
    if (first != r || r >= int(song.bars.size()))
        return {std::nullopt, VoltaToolStatus{VoltaToolStatus::Kind::v2MustFollowV1, r + 1}};
    return {std::pair{first, last}, std::nullopt};
}

bool pairOverlapsNew(const VoltaPair& existing, const VoltaPair& added) {
    if (existing.endings.isEmpty() || added.endings.isEmpty()) return false;
    const auto ranges = [](const VoltaPair& p) {
        return QList<std::pair<int, int>>{
            {p.endings.first()->firstBar, p.endings.first()->lastBar},
            {p.volta2FirstBar(), p.endings.value(1, p.endings.first())->lastBar}};
    };
    for (const auto& [a1, a2] : ranges(existing)) {
        for (const auto& [b1, b2] : ranges(added)) {
            // Inclusive ranges share a bar when neither starts after the other ends: 3..5 and 5..7
            // overlap, 3..4 and 5..7 do not.
            if (a2 >= b1 && b2 >= a1) return true;
        }
    }
    return false;
}

SongPtr commitSecondEnding(const Song& song, const VoltaPairPtr& pair, int last) {
    QList<BarPtr> bars = song.bars;
    if (validBar(bars, last)) {
        // Other barlines, repeats among them, are left as they are.
        const Barline b = bars[last]->endBarline;
        if (b == Barline::normal || b == Barline::finalThin)
            bars[last] = bars[last]->copyWith({.endBarline = Barline::doubleBarline});
    }
    QList<VoltaPairPtr> pairs;
    for (const VoltaPairPtr& p : song.voltaPairs) {
        if (!pairOverlapsNew(*p, *pair)) pairs << p;
    }
    pairs << pair;
    return song.copyWith({.bars = bars, .voltaPairs = pairs});
}

} // namespace cv
