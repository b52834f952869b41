#pragma once
// A band dragged over the sheet: the bars it touches, or, when it is narrower than half a bar, the
// repeat barlines it grabs instead; and the range a drag that started on a bar sweeps.

#include "model/song.h"

#include <QList>
#include <QRectF>
#include <optional>

namespace cv {

// Every bar whose rectangle touches the band, edges included; bars without a rectangle are skipped.
QList<int> barsTouchingBand(const QList<QRectF>& barRects, const QRectF& band);

// The line whose bar row holds the band's vertical centre.
struct BandLine {
    int firstBar = 0;
    QList<double> barRightXs; // page x of the right end of each bar of the line
    double barWidth = 0;      // a typical bar of the line
    double gridStart = 0;     // page x where the line's first bar begins
};

// The bars whose end barline (repeat start, end or both) the band grabs, counting the bar before the
// line whose barline opens it; none when the band is at least half a bar wide (no grab). An empty
// set is still a grab.
std::optional<QList<int>> repeatGrabForBand(const Song& song, const BandLine& line, double left,
                                            double right);

// Every bar from the lower to the higher of the two.
QList<int> barRange(int a, int b);

// The bar-click mode's selection after a click on `bar`: a range from the bar clicked last while that
// one is still selected, else the bar alone (which becomes the one clicked last).
struct BarClickResult {
    QList<int> bars;
    int lastClicked = 0;
};
BarClickResult barClick(const QList<int>& selected, std::optional<int> lastClicked, int bar);

} // namespace cv
