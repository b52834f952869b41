#include "runner/window_frame_fit.h"

#include <algorithm>

namespace cv {

namespace {

struct FittedSpan {
    int start;
    int length;
};

// One axis: move the span to end inside [lo, hi), then cut what still sticks out at the far end.
FittedSpan fitSpan(int start, int length, int lo, int hi, int minimum) {
    if (hi <= lo) return {start, length};
    start = std::max(std::min(start, hi - length), lo);
    length = std::max(std::min(length, hi - start), std::min(minimum, length));
    return {start, length};
}

} // namespace

QRect fitFrameInto(const QRect& frame, const QRect& available, QSize minimum) {
    if (!frame.isValid() || !available.isValid()) return frame;
    const FittedSpan x =
        fitSpan(frame.x(), frame.width(), available.left(), available.right() + 1, minimum.width());
    const FittedSpan y =
        fitSpan(frame.y(), frame.height(), available.top(), available.bottom() + 1, minimum.height());
    return QRect(x.start, y.start, x.length, y.length);
}

} // namespace cv
