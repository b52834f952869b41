/*
 * Checks the pure layout arithmetic that places the scaled sheet, with no window needed. A table
 * of zoom, room, shift and line count runs through the height and layout functions, and the
 * resulting rectangles and start scroll position are compared with worked numbers.
 */
#include "shell/workspace_geometry.h"

#include <QList>
#include <gtest/gtest.h>

using namespace cv;

TEST(WorkspaceGeometry, PlacesTheScaledSheetCentredOrInsideWideMargins) {
    struct Case {
        const char* name;
        double zoom, available, shift;
        int lines;
        QSizeF content;
        QRectF sheet;
        double scrollX;
    };
    const double w = availableSheetWidth(1000); // 972
    // Unscaled, the sheet is 1300 wide. Wider than the room, it gets a margin of 1500 on both
    // sides: 1500 + 1300 + 1500 = 4300. Otherwise it is centred, (972 - 650) / 2 = 161, and the
    // shift moves it only between 0 and 322.
    const QList<Case> cases = {
        {"wider than the room", 1.0, w, 0, 0, {4300, 4409}, {1500, 0, 1300, 4409}, 1500},
        {"fits: centred", 0.5, w, 0, 0, {972, 2204.5}, {161, 0, 650, 2204.5}, 0},
        {"fits: moved by the shift", 0.5, w, 14.3, 0, {972, 2204.5}, {175.3, 0, 650, 2204.5}, 0},
        {"the shift stops at the right edge", 0.5, w, 900, 0, {972, 2204.5}, {322, 0, 650, 2204.5}, 0},
        {"the shift stops at the left edge", 0.5, w, -900, 0, {972, 2204.5}, {0, 0, 650, 2204.5}, 0},
        {"exactly as wide as the room", 0.5, 650, 0, 2, {650, 373}, {0, 0, 650, 373}, 0},
        {"lines give the height", 1.0, 2000, 0, 3, {2000, 1079}, {350, 0, 1300, 1079}, 0},
        {"no room yet", 1.0, 0, 0, -1, {4300, 4409}, {1500, 0, 1300, 4409}, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScaledSheetLayout layout =
            scaledSheetLayout(c.zoom, c.available, c.shift, unscaledSheetHeight(c.lines));
        EXPECT_DOUBLE_EQ(layout.content.width(), c.content.width());
        EXPECT_DOUBLE_EQ(layout.content.height(), c.content.height());
        EXPECT_NEAR(layout.sheet.left(), c.sheet.left(), 1e-9);
        EXPECT_DOUBLE_EQ(layout.sheet.width(), c.sheet.width());
        EXPECT_DOUBLE_EQ(layout.sheet.height(), c.sheet.height());
        EXPECT_DOUBLE_EQ(centredScrollX(layout), c.scrollX);
    }
    // A window narrower than the insets gives 0, not a negative width.
    EXPECT_DOUBLE_EQ(availableSheetWidth(20), 0);
}
