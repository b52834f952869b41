/*
 * Computes the content box and the sheet's place in it from zoom, available width, shift and
 * unscaled height. The width test picks one of two layouts and records it in wide, which
 * centredScrollX reads to choose the matching scroll start. Nothing is stored between calls.
 */
#include "shell/workspace_geometry.h"

#include <algorithm>

namespace cv {

namespace {
// A clamp whose bounds may cross: the value stays as it is then.
double clampLoose(double v, double lo, double hi) {
    if (lo > hi) return v;
    return std::min(std::max(v, lo), hi);
}
} // namespace

double unscaledSheetHeight(int lineCount) {
    // A count of 0 or less is taken as 13 lines: 13 * 333 + 80 = 4409.
    const int lines = lineCount < 1 ? ScaledSheetLayout::kAssumedLines : lineCount;
    return lines * ScaledSheetLayout::kLineHeight + ScaledSheetLayout::kHeightExtra;
}

double availableSheetWidth(double workspaceWidth) {
    return std::max(0.0, workspaceWidth - 2 * ScaledSheetLayout::kInsetX);
}

ScaledSheetLayout scaledSheetLayout(double zoom, double availableWidth, double sheetShift,
                                    double unscaledHeight) {
    ScaledSheetLayout layout;
    const double height = zoom * unscaledHeight;
    const double width = ScaledSheetLayout::kPageWidth * zoom;
    if (width > availableWidth) {
        layout.wide = true;
        layout.content = QSizeF(width + 2 * ScaledSheetLayout::kSideMargin, height);
        layout.sheet = QRectF(ScaledSheetLayout::kSideMargin, 0, width, height);
    } else {
        const double centred = std::max(0.0, (availableWidth - width) / 2);
        const double room = std::max(0.0, availableWidth - width);
        layout.content = QSizeF(availableWidth, height);
        // Zoom 0.5 in 1000 px: width 650, centred at 175, room 350. A shift of 300 would give 475
        // and is held at 350, so the sheet stays inside.
        layout.sheet = QRectF(clampLoose(centred + sheetShift, 0, room), 0, width, height);
    }
    return layout;
}

double centredScrollX(const ScaledSheetLayout& layout) {
    return layout.wide ? ScaledSheetLayout::kSideMargin : 0.0;
}

} // namespace cv
