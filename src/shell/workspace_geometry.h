#pragma once
// Where the scaled sheet stands in a tab's workspace: centred while it fits the available width
// (moved by the sheet shift), inside margins of 1500 pixels on either side while it is wider.

#include <QRectF>
#include <QSizeF>

namespace cv {

struct ScaledSheetLayout {
    static constexpr double kPageWidth = 1300.0;
    static constexpr double kSideMargin = 1500.0;
    static constexpr double kLineHeight = 333.0;
    static constexpr double kHeightExtra = 80.0;
    static constexpr int kAssumedLines = 13;
    // Insets of the content inside the scroll views.
    static constexpr double kInsetX = 14.0;
    static constexpr double kInsetY = 20.0;

    QSizeF content; // the content box, in workspace pixels
    QRectF sheet;   // the scaled sheet inside the content box
    bool wide = false;

    friend bool operator==(const ScaledSheetLayout&, const ScaledSheetLayout&) = default;
};

// The unscaled sheet height for a line count (13 lines assumed while there are none), for the time
// before the page has laid out its own height.
double unscaledSheetHeight(int lineCount);
// The width the sheet may use in a workspace of the given width.
double availableSheetWidth(double workspaceWidth);
ScaledSheetLayout scaledSheetLayout(double zoom, double availableWidth, double sheetShift,
                                    double unscaledHeight);
// The horizontal scroll position that puts the sheet's start at the view's left: the margin in
// the wide case, else 0.
double centredScrollX(const ScaledSheetLayout& layout);

} // namespace cv
