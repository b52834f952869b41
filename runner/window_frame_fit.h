#pragma once
// Where a window frame kept from an earlier run may stand now: the screen may have shrunk or the
// frame may have been kept on a screen that is gone, and a window whose bottom lies below the
// screen hides its status bar.

#include <QRect>
#include <QSize>

namespace cv {

// `frame` moved into `available` as far as it goes, then shrunk to what still lies outside, never
// below `minimum`; a frame that fits is returned unchanged.
QRect fitFrameInto(const QRect& frame, const QRect& available, QSize minimum);

} // namespace cv
