/*
 * Keeps a sheet point in place across a zoom. sheetPointUnder finds the point at the old zoom;
 * placeAfterZoom solves for the scroll offsets or shift at the new one, so its formulas must stay
 * the inverse of those in sheetLeftAt. The step functions supply the new zoom: a bare factor for
 * wheel events, a limited level for keys and trackpads.
 */
#include "shell/zoom_to_pointer.h"

#include "model/song_bounds.h"

#include <algorithm>
#include <cmath>

namespace cv {

namespace {

constexpr double kPage = 1300.0;
constexpr double kZoomMargin = 1500.0;
constexpr double kTopInset = 20.0;
constexpr double kStep = 1.05;
constexpr double kWheelScale = 0.003;

// A clamp whose bounds may cross: the value stays as it is then.
double zoomClampLoose(double v, double lo, double hi) {
    if (lo > hi) return v;
    return std::min(std::max(v, lo), hi);
}

double clampZoom(double z) {
    return std::clamp(z, kMinZoomLevel, kMaxZoomLevel);
}

} // namespace

double sheetLeftAt(double a, const ZoomView& view) {
    const double w = std::max(0.0, view.w);
    if (kPage * a > w) return kZoomMargin - view.h;
    const double room = std::max(0.0, w - kPage * a);
    return zoomClampLoose(std::max(0.0, (w - kPage * a) / 2) + view.s, 0, room);
}

QPointF sheetPointUnder(QPointF p, double a, const ZoomView& view) {
    return {(p.x() - sheetLeftAt(a, view)) / a, (p.y() - (kTopInset - view.v)) / a};
}

ZoomPlacement placeAfterZoom(QPointF p, QPointF sheetPoint, double b, double w) {
    w = std::max(0.0, w);
    ZoomPlacement out;
    const double t = p.x() - sheetPoint.x() * b;
    if (kPage * b > w) {
        out.h = kZoomMargin - t;
        out.shift = 0;
    } else {
        const double c = std::max(0.0, (w - kPage * b) / 2);
        const double r = std::max(0.0, w - kPage * b);
        // For pointer x 300, sheet x 250, w 1000 and b 0.6, t is 150 and c is 110, so the shift is
        // 40. The bounds keep the left edge within 0 .. r, even if the point then leaves the
        // pointer.
        out.shift = zoomClampLoose(t - c, -c, r - c);
        out.horizontalToStart = true;
    }
    out.v = kTopInset - (p.y() - sheetPoint.y() * b);
    return out;
}

std::optional<double> wheelZoomFactor(double dx, double dy, bool invert) {
    const double d = std::abs(dx) > std::abs(dy) ? dx : dy;
    if (d == 0 || std::abs(d) <= 0.5) return std::nullopt;
    const double k = invert ? -1.0 : 1.0;
    // A delta of 10 gives 0.97; 100 would give 0.7 and is held at 1 / 1.05.
    return std::clamp(1 - d * k * kWheelScale, 1 / kStep, kStep);
}

double keyZoomStep(double z, bool zoomIn) {
    return clampZoom(zoomIn ? z * kStep : z / kStep);
}

double smoothZoomStep(double z, double d) {
    // Unlike the wheel without inversion, a positive delta zooms in here.
    return clampZoom((d * kWheelScale + 1) * z);
}

bool zoomChanges(double a, double b) {
    return std::abs(b - a) >= 0.0001;
}

} // namespace cv
