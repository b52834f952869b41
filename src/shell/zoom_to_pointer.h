#pragma once
// The arithmetic of zooming a tab's sheet about a point: the sheet point under the pointer (or under
// the zoom keys' anchor) stands under that point again after the zoom. Positions are in the
// workspace's available area (its left inset taken off x); the sheet is 1300 px wide unscaled, lies
// between margins of 1500 px while wider than the available width, else centred and moved by the
// sheet shift; the vertical content starts 20 px down.

#include <QPointF>
#include <optional>

namespace cv {

struct ZoomView {
    double h = 0; // horizontal scroll offset (0 without a position)
    double v = 0; // vertical scroll offset (0 without a position)
    double w = 0; // available width
    double s = 0; // sheet shift
};

// The sheet's left edge at zoom `a`.
double sheetLeftAt(double a, const ZoomView& view);
// The unscaled sheet point under `p` at zoom `a`.
QPointF sheetPointUnder(QPointF p, double a, const ZoomView& view);

// Where the views go after the zoom changed to `b`, so that `sheetPoint` is under `p` again.
struct ZoomPlacement {
    std::optional<double> h;        // the wide case: the horizontal offset (before clamping)
    double shift = 0;               // the new sheet shift (0 in the wide case)
    bool horizontalToStart = false; // the fitting case: the horizontal view goes to 0
    double v = 0;                   // the vertical offset (before clamping)
};
ZoomPlacement placeAfterZoom(QPointF p, QPointF sheetPoint, double b, double w);

// One wheel event with Shift held: the factor it zooms by, or none for a delta too small to count.
// The larger of the two deltas counts; positive (scrolling down) zooms out unless inverted. At most
// 5 % per event.
std::optional<double> wheelZoomFactor(double dx, double dy, bool invert);
// The zoom a zoom key steps to from `z`: 5 % in or out within 0.5 … 2.
double keyZoomStep(double z, bool zoomIn);
// A trackpad step with Shift held: from `z` by the pan delta `d`, within 0.5 … 2.
double smoothZoomStep(double z, double d);
// Whether a step from `a` to `b` changes anything.
bool zoomChanges(double a, double b);

} // namespace cv
