/*
 * Turns the bar ranges of repeat endings into bracket positions on one line of bars, and pointer
 * moves into new ending pairs. hitTestVolta asks voltaRunInLine which bars an ending has in the
 * line and voltaRunPlace where they stand, then reports the bracket under x. A resize hit starts a
 * VoltaDrag, and resolveVoltaDragUpdate works from its start values, so rounding errors of earlier
 * moves cannot add up. Bar numbers count across lines while edges and endBarlines are indexed
 * within the line, so lookups subtract line.firstBar.
 */
#include "sheet/interaction/volta_brackets.h"

#include <algorithm>
#include <cmath>

namespace cv {

namespace {

// Both ends of a range are inclusive, and the second segment counts only when both its ends are
// set. With 4..5 and 8..9, bar 5 is covered and bar 6 is not.
bool endingCovers(const VoltaEnding& e, int bar) {
    if (bar >= e.firstBar && bar <= e.lastBar) return true;
    return e.firstBar2 && e.lastBar2 && bar >= *e.firstBar2 && bar <= *e.lastBar2;
}

// The ending (from 1) that covers the bar first in the pair's order; 0 for none.
int coveringEnding(const VoltaPair& pair, int bar) {
    // The earlier ending wins a shared bar: with endings 3..5 and 5..6, bar 5 gives 1, so the run
    // of ending 2 begins at bar 6.
    for (qsizetype i = 0; i < pair.endings.size(); ++i) {
        if (endingCovers(*pair.endings[i], bar)) return int(i) + 1;
    }
    return 0;
}

bool endsWithRepeat(Barline b) {
    return b == Barline::repeatEnd || b == Barline::repeatStart || b == Barline::repeatBoth;
}

// The index counts from 0. An ending the pair lacks gets its own number as its only pass, so index
// 1 of a one-ending pair gives {2}.
QList<int> passesOf(const VoltaPair& pair, int index) {
    if (index < pair.endings.size()) return pair.endings[index]->passes;
    return {index + 1};
}

} // namespace

double VoltaLine::edgeAt(int k) const {
    if (edges.isEmpty()) return 0;
    return edges[std::clamp<qsizetype>(k, 0, edges.size() - 1)];
}

double VoltaLine::averageBarWidth() const {
    if (edges.size() < 2 || barCount <= 0) return 0;
    return (edges.last() - edges.first()) / barCount;
}

std::optional<VoltaRun> voltaRunInLine(const VoltaPair& pair, int number, const VoltaLine& line) {
    std::optional<VoltaRun> run;
    for (int i = line.firstBar; i < line.firstBar + line.barCount; ++i) {
        if (coveringEnding(pair, i) != number) continue;
        if (!run) run = VoltaRun{i, i};
        // Only the outer bars are kept. A run is gapless as long as two segments of an ending do
        // not share a line.
        run->last = i;
    }
    return run;
}

VoltaRunPlace voltaRunPlace(const VoltaEnding& ending, VoltaRun run, const VoltaLine& line) {
    VoltaRunPlace place;
    place.left = line.edgeAt(run.first - line.firstBar);
    // edges[k] is the left edge of the line's bar k, so the right edge of the last bar is one
    // further. In a line from bar 4, a run 6..7 spans edges 2 to 4.
    place.right = line.edgeAt(run.last - line.firstBar + 1);
    const bool split = ending.firstBar2 && ending.lastBar2;
    // An ending that goes on in a later line does not close here. A split ending closes only at
    // the end of its second segment, so the first segment stays open.
    place.closes = split ? run.last == *ending.lastBar2 : run.last == ending.lastBar;
    place.secondSegment = split && run.last == *ending.lastBar2;
    const int local = run.last - line.firstBar;
    // A repeat barline takes the end of the bar: the bracket stops short of it.
    if (place.closes && local >= 0 && local < line.endBarlines.size() &&
        endsWithRepeat(line.endBarlines[local]))
        place.right -= 10;
    return place;
}

std::optional<VoltaHit> hitTestVolta(const QList<VoltaPairPtr>& pairs, const VoltaLine& line, double x) {
    for (const VoltaPairPtr& pair : pairs) {
        if (!pair) continue;
        for (qsizetype i = 0; i < pair->endings.size(); ++i) {
            const std::optional<VoltaRun> run = voltaRunInLine(*pair, int(i) + 1, line);
            if (!run) continue;
            const VoltaRunPlace place = voltaRunPlace(*pair->endings[i], *run, line);
            // Both edges count as hits, so at an x shared by two brackets the one tested first
            // wins.
            if (x < place.left || x > place.right) continue;
            // With a closing right end at 300, x from above 280 to 300 resizes and 280 itself
            // still moves. A closing bracket narrower than the zone resizes over its whole width.
            const bool resize = place.closes && x > place.right - kVoltaResizeZone;
            return VoltaHit{pair, pair->endings[i], int(i) + 1,
                            resize ? VoltaHoverZone::resize : VoltaHoverZone::move, place.secondSegment};
        }
    }
    return std::nullopt;
}

std::optional<VoltaDrag> beginVoltaDrag(const VoltaHit& hit, double x) {
    if (hit.zone != VoltaHoverZone::resize || !hit.pair || !hit.ending) return std::nullopt;
    VoltaDrag drag;
    drag.startPair = hit.pair;
    drag.currentPair = hit.pair;
    drag.endingNumber = hit.endingNumber;
    drag.secondSegment = hit.secondSegment;
    drag.startBar = hit.secondSegment && hit.ending->lastBar2 ? *hit.ending->lastBar2 : hit.ending->lastBar;
    drag.startX = x;
    // Starting from the unchanged pair makes a first update that moves no bar return null.
    drag.lastProposal = hit.pair;
    return drag;
}

VoltaPairPtr resolveVoltaDragUpdate(VoltaDrag& drag, const VoltaLine& line,
                                    std::optional<int> barUnderPointer, double x) {
    const VoltaPairPtr& start = drag.startPair;
    if (!start || start->endings.isEmpty()) return nullptr;
    const double a = line.averageBarWidth();
    // The width is required even when the bar under the pointer is known.
    if (a <= 0) return nullptr;
    // Without a bar, the distance is rounded to whole bars: from bar 8 with bars 100 wide, 130 to
    // the right gives 9 and 150 gives 10.
    const int target =
        barUnderPointer ? *barUnderPointer : drag.startBar + int(std::lround((x - drag.startX) / a));
    const VoltaEnding& one = *start->endings.first();
    const VoltaEnding& last = *start->endings.last();

    // Both endings are built anew from the start pair; each keeps the passes it had.
    VoltaEnding v1{one.firstBar, one.lastBar, one.firstBar2, one.lastBar2, passesOf(*start, 0)};
    VoltaEnding v2{start->volta2FirstBar(), last.lastBar, start->volta2FirstBar2(), last.lastBar2,
                   passesOf(*start, 1)};
    if (drag.endingNumber == 1) {
        const int segmentStart = drag.secondSegment && one.firstBar2 ? *one.firstBar2 : one.firstBar;
        // The first ending keeps at least the first bar of the dragged segment and cannot be drawn
        // past this line.
        const int newLast = std::min(std::max(target, segmentStart), line.lastBar());
        // With endings 4..5 and 6..7, dragging the first end to bar 6 gives d = 1 and the ranges
        // 4..6 and 7..8. The second ending keeps its length.
        const int d = newLast - drag.startBar;
        if (drag.secondSegment) {
            v1.lastBar2 = newLast;
        } else {
            v1.lastBar = newLast;
        }
        // The second ending moves along with the first one's end; its second segment stays.
        v2.firstBar += d;
        v2.lastBar += d;
    } else {
        const std::optional<int> first2 = start->volta2FirstBar2();
        const int segmentStart = drag.secondSegment && first2 ? *first2 : start->volta2FirstBar();
        // Only the lower bound is applied here, so the second ending may reach beyond the line.
        const int newLast = std::max(target, segmentStart);
        if (drag.secondSegment) {
            v2.lastBar2 = newLast;
        } else {
            v2.lastBar = newLast;
        }
    }
    VoltaPairPtr proposal = VoltaPair::make({VoltaEnding::make(v1), VoltaEnding::make(v2)});
    // A pointer still over the bars of the last proposal changes nothing: no new proposal.
    if (drag.lastProposal && sameVoltaBars(*proposal, *drag.lastProposal)) return nullptr;
    drag.lastProposal = proposal;
    return proposal;
}

bool sameVoltaBars(const VoltaPair& a, const VoltaPair& b) {
    if (a.endings.size() != b.endings.size()) return false;
    for (qsizetype i = 0; i < a.endings.size(); ++i) {
        const VoltaEnding& x = *a.endings[i];
        const VoltaEnding& y = *b.endings[i];
        if (x.firstBar != y.firstBar || x.lastBar != y.lastBar || x.firstBar2 != y.firstBar2 ||
            x.lastBar2 != y.lastBar2 || x.passes != y.passes)
            return false;
    }
    return true;
}

bool voltaAtRowStart(const QList<VoltaPairPtr>& pairs, int lineFirstBar) {
    return std::any_of(pairs.cbegin(), pairs.cend(), [lineFirstBar](const VoltaPairPtr& p) {
        if (!p || p->endings.isEmpty()) return false;
        const VoltaEnding& one = *p->endings.first();
        // An empty optional never equals a bar number, so an ending without a second segment
        // cannot match through it.
        return one.firstBar == lineFirstBar || p->volta2FirstBar() == lineFirstBar ||
               one.firstBar2 == lineFirstBar || p->volta2FirstBar2() == lineFirstBar;
    });
}

} // namespace cv
