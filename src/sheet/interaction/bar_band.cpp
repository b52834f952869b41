/*
 * Turns pointer gestures over the sheet into lists of bar indices. A band is tested against bar
 * rectangles or, when narrow, against the x of repeat barlines; a click gives a single bar or a
 * range from the bar clicked before. The functions keep no state, so the caller holds the last
 * clicked bar and passes it back in.
 */
#include "sheet/interaction/bar_band.h"

#include <algorithm>

namespace cv {

namespace {

bool opensOrClosesRepeat(Barline b) {
    return b == Barline::repeatStart || b == Barline::repeatEnd || b == Barline::repeatBoth;
}

} // namespace

QList<int> barsTouchingBand(const QList<QRectF>& barRects, const QRectF& band) {
    QList<int> out;
    // A band dragged up or left has a negative size, which would defeat the edge comparisons
    // below.
    const QRectF b = band.normalized();
    for (int i = 0; i < barRects.size(); ++i) {
        const QRectF& r = barRects[i];
        if (r.isEmpty()) continue;
        if (b.top() <= r.bottom() && b.bottom() >= r.top() && b.left() <= r.right() && b.right() >= r.left())
            out << i;
    }
    return out;
}

std::optional<QList<int>> repeatGrabForBand(const Song& song, const BandLine& line, double left,
                                            double right) {
    if (left > right) std::swap(left, right);
    if (line.barRightXs.isEmpty() || line.barWidth <= 0) return std::nullopt;
    if (right - left >= line.barWidth / 2) return std::nullopt;
    const int n = static_cast<int>(song.bars.size());
    QList<int> out;
    // The line's left edge also stands for the end barline of the bar before it, which is drawn on
    // the previous line.
    const int before = line.firstBar - 1;
    if (line.gridStart >= left && line.gridStart <= right && before >= 0 && before < n &&
        opensOrClosesRepeat(song.bars[before]->endBarline))
        out << before;
    for (int j = 0; j < line.barRightXs.size(); ++j) {
        const int bar = line.firstBar + j;
        if (bar < 0 || bar >= n) continue;
        const double x = line.barRightXs[j];
        if (x >= left && x <= right && opensOrClosesRepeat(song.bars[bar]->endBarline)) out << bar;
    }
    return out;
}

QList<int> barRange(int a, int b) {
    QList<int> out;
    for (int i = std::min(a, b); i <= std::max(a, b); ++i)
        out << i;
    return out;
}

BarClickResult barClick(const QList<int>& selected, std::optional<int> lastClicked, int bar) {
    // The starting bar stays the one clicked last: after 2, a click on 5 gives 2 to 5, and then a
    // click on 1 gives 1 to 2.
    if (!selected.isEmpty() && lastClicked && selected.contains(*lastClicked))
        return {barRange(*lastClicked, bar), *lastClicked};
    return {{bar}, bar};
}

} // namespace cv
