/*
 * Divides a line's width among its slots, where a slot is one bar or a multi-bar rest with the
 * bars it covers. slotHeadsOf picks the bars that receive a width, computeSlotWidths sizes them,
 * and computeBarWidths spreads the result back over all bars with 0 for the covered ones;
 * barLeftsOf then turns widths into positions. Widths start proportional to bar length, and lines
 * with notes or a staff are then shifted by barDemand and held within bounds. The functions keep
 * no state, so the same line, settings and width give the same result.
 */
#include "page/line_balance.h"

#include "model/bar_rules.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace cv {

namespace {

constexpr double kRepeatSignDemand = 1.5;
// Both bounds are factors on a slot's plain share: a share of 200 may end between 144 and 290.
constexpr double kLowBound = 0.72;
constexpr double kHighBound = 1.45;
constexpr double kPull = 0.45; // how far the start values move from the plain share towards the demand
constexpr int kPasses = 6;

bool effectiveModeB(const Bar& bar, const AppSettings& settings) {
    return bar.effectiveModeB(settings.globalModus);
}

bool showsNotation(const Bar& bar, const AppSettings& settings) {
    return bar.effectiveShowNotation(effectiveModeB(bar, settings), settings.showNotationInModeA,
                                     settings.showNotationInModeB);
}

// Beats compared in thousandths, halves away from zero.
qint64 beatKey(double beat) {
    // Rounding merges starts that differ only by computation: 0.3333 and 0.33333 both become 333.
    return std::llround(beat * 1000);
}

} // namespace

int slotSpanOf(const LineData& line, int i) {
    return i >= 0 && i < line.slotSpans.size() ? line.slotSpans[i] : 1;
}

QList<int> slotHeadsOf(const LineData& line) {
    QList<int> heads;
    for (int i = 0; i < line.bars.size(); ++i) {
        if (slotSpanOf(line, i) != 0) heads << i;
    }
    return heads;
}

bool lineHasStaff(const LineData& line, const AppSettings& settings) {
    return std::any_of(line.bars.cbegin(), line.bars.cend(),
                       [&](const BarPtr& b) { return effectiveModeB(*b, settings); });
}

bool lineShowsNotes(const LineData& line, const AppSettings& settings) {
    return std::any_of(line.bars.cbegin(), line.bars.cend(), [&](const BarPtr& b) {
        return !b->effectiveSlashes(settings.slashesActive) && showsNotation(*b, settings);
    });
}

bool lineHasVisibleLyrics(const LineData& line) {
    for (int i = 0; i < line.bars.size(); ++i) {
        // A span of 1 leaves out both the head of a multi-bar rest (2 or more) and the bars it
        // covers (0).
        if (!line.bars[i]->lyrics.isEmpty() && slotSpanOf(line, i) == 1) return true;
    }
    return false;
}

double lyricsZoneHeight(const LineData& line, const AppSettings& settings) {
    if (!settings.showLyrics() || !lineHasVisibleLyrics(line)) return 0;
    return settings.lyricsFontSize * 1.3 + 7 + 1;
}

// Notes sounding together count once: starts at 0, 0, 1 and 2 give 3 + 2 = 5. A start at or past
// the bar's end is not counted. An empty bar still yields 2, so no slot's demand is zero.
double barDemand(const LineData& line, const Bar& bar, int i) {
    QSet<qint64> starts;
    if (!bar.notes.isEmpty()) {
        const double end = line.barLengthOf(i) - 0.0001;
        for (const Note& n : bar.notes) {
            if (n.startBeat < end) starts.insert(beatKey(n.startBeat));
        }
    } else {
        for (const ChordBar& c : bar.chordBars)
            starts.insert(beatKey(c.startBeat));
    }
    return double(starts.size()) + 2;
}

QList<double> computeSlotWidths(const LineData& line, const AppSettings& settings, const QList<int>& heads,
                                double available) {
    const int n = int(heads.size());
    const int slotTotal = line.slotCount;
    if (n < 1 || slotTotal < 1 || !(available > 0)) return QList<double>(n, 0.0);

    // A line with fewer heads than slots fills only its part of the width: 3 heads of 4 slots in
    // 800 share 600. More heads than slots still get no more than the whole.
    const double usable = available * std::clamp(double(n) / slotTotal, 0.0, 1.0);
    QList<double> base;
    double total = 0;
    for (int head : heads)
        total += line.barLengthOf(head);
    // Without any bar length to go by, the slots are equally wide.
    for (int head : heads)
        base << (total > 0 ? line.barLengthOf(head) * usable / total : usable / n);
    // A chord chart keeps widths proportional to the bar lengths.
    if (!lineShowsNotes(line, settings) && !lineHasStaff(line, settings)) return base;

    QList<double> demand;
    double demandSum = 0;
    const int lastBar = int(line.bars.size()) - 1;
    for (int head : heads) {
        double d = barDemand(line, *line.bars[head], head);
        // A multi-bar rest ends with the barline of its last covered bar: head 2 with span 3 looks
        // at bar 4, or at the line's last bar if that comes first.
        const int slotLast = std::min(head + std::max(slotSpanOf(line, head), 1) - 1, lastBar);
        if (closesRepeat(line.bars[slotLast]->endBarline)) d += kRepeatSignDemand;
        const bool leading = head == 0 && line.bars[0]->leadingRepeat;
        const std::optional<Barline> before =
            head == 0 ? line.barlineBeforeLine : std::optional<Barline>(line.bars[head - 1]->endBarline);
        if (leading || (before && opensRepeat(*before))) d += kRepeatSignDemand;
        demand << d;
        demandSum += d;
    }
    if (!(demandSum > 0)) return base;

    QList<double> g;
    // Both shares add up to usable, so the blend does too. Two equal bars in 400 with demands 10
    // and 6 have plain shares of 200 and demand shares of 250 and 150, and start at 222.5 and
    // 177.5.
    for (int k = 0; k < n; ++k)
        g << base[k] + (demand[k] * usable / demandSum - base[k]) * kPull;
    // Each pass clamps into the bounds and hands what is missing or too much to the slots still free.
    for (int pass = 0; pass < kPasses; ++pass) {
        QList<int> free;
        double sum = 0;
        for (int k = 0; k < n; ++k) {
            const double low = kLowBound * base[k];
            const double high = kHighBound * base[k];
            g[k] = std::clamp(g[k], low, high);
            // A slot resting on a bound is not free; giving it more would only be clamped away in
            // the next pass.
            if (low + 0.01 < g[k] && g[k] < high - 0.01) free << k;
            sum += g[k];
        }
        const double diff = usable - sum;
        // A remainder under 0.5 is left as it is, and so is one that no free slot can take, so the
        // sum may differ a little from usable.
        if (std::abs(diff) < 0.5 || free.isEmpty()) break;
        for (int k : free)
            g[k] += diff / free.size();
    }
    return g;
}

QList<double> computeBarWidths(const LineData& line, const AppSettings& settings, double available) {
    const QList<int> heads = slotHeadsOf(line);
    const QList<double> slotWidths = computeSlotWidths(line, settings, heads, available);
    QList<double> widths(line.bars.size(), 0.0);
    for (int k = 0; k < heads.size(); ++k)
        widths[heads[k]] = slotWidths[k];
    return widths;
}

// Widths 100, 0, 50 give 0, 100, 100, 150: a covered bar starts where its neighbour does, and the
// last entry is the line's right edge.
QList<double> barLeftsOf(const QList<double>& widths) {
    QList<double> lefts{0.0};
    for (double w : widths)
        lefts << lefts.last() + w;
    return lefts;
}

} // namespace cv
