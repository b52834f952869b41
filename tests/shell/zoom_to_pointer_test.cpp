// Zooming about a point: the worked examples, the wheel's factor per event, the key steps and the
// limits where a step changes nothing.
#include "shell/zoom_to_pointer.h"

#include <gtest/gtest.h>

using namespace cv;

TEST(ZoomToPointer, TheFittingExampleKeepsThePointUnderThePointer) {
    // Available width 972, zoom 0.5: the sheet is 650 wide and centred at 161.
    const ZoomView view{.h = 0, .v = 0, .w = 972, .s = 0};
    // (972 - 650) / 2 = 161.
    EXPECT_DOUBLE_EQ(sheetLeftAt(0.5, view), 161);
    const QPointF p(200, 100);
    const QPointF x = sheetPointUnder(p, 0.5, view);
    // (200 - 161) / 0.5 = 78: sheet points are in unscaled units.
    EXPECT_DOUBLE_EQ(x.x(), 78);
    const ZoomPlacement placed = placeAfterZoom(p, x, 0.525, view.w);
    EXPECT_FALSE(placed.h.has_value());
    EXPECT_TRUE(placed.horizontalToStart);
    // At 0.525 the sheet is 682.5 wide and centred at 144.75. Point 78 stays at 200 only if the
    // left edge is at 200 - 78 * 0.525 = 159.05, hence the shift of 14.3.
    EXPECT_NEAR(placed.shift, 14.3, 1e-9);
    EXPECT_NEAR(sheetLeftAt(0.525, ZoomView{.w = 972, .s = placed.shift}), 159.05, 1e-9);
    EXPECT_NEAR(sheetPointUnder(p, 0.525, ZoomView{.w = 972, .s = placed.shift}).x(), 78, 1e-9);
}

TEST(ZoomToPointer, TheWideExampleMovesBothScrollPositions) {
    // Scrolled by 1500, just past the wide left margin, the sheet's left edge lies at 0.
    const ZoomView view{.h = 1500, .v = 0, .w = 972, .s = 0};
    const QPointF p(300, 200);
    const QPointF x = sheetPointUnder(p, 1.0, view);
    EXPECT_DOUBLE_EQ(x.x(), 300);
    EXPECT_DOUBLE_EQ(x.y(), 180);
    const ZoomPlacement placed = placeAfterZoom(p, x, 1.05, view.w);
    ASSERT_TRUE(placed.h.has_value());
    // Point 300 moves to 315 within the sheet, so the scroll position grows by 15. Vertically the
    // sheet starts 20 down: 20 + 180 * 1.05 - 200 = 9.
    EXPECT_NEAR(*placed.h, 1515, 1e-9);
    EXPECT_NEAR(placed.v, 9, 1e-9);
    EXPECT_EQ(placed.shift, 0);
}

TEST(ZoomToPointer, OneWheelEventIsAtMostOneFivePercentStep) {
    struct Case {
        double dx, dy;
        bool invert;
        std::optional<double> factor;
    };
    // A positive delta zooms out, by 0.003 a unit: 10 gives 0.97, while 40 would give 0.88 and
    // stops at 1 / 1.05. Inverting swaps the direction, and a tiny delta gives no factor at all.
    const Case cases[] = {
        {0, 10, false, 0.97},        {0, 40, false, 1 / 1.05},
        {0, 120, false, 1 / 1.05}, // one notch of a mouse wheel
        {0, -120, false, 1.05},      {0, 0.5, false, std::nullopt},
        {0, 0, false, std::nullopt}, {0, 10, true, 1.03},
        {-20, 10, false, 1.05}, // the larger delta counts
    };
    for (const Case& c : cases) {
        const std::optional<double> f = wheelZoomFactor(c.dx, c.dy, c.invert);
        // Has to stop the test on a mismatch, since the expected factor is dereferenced below.
        ASSERT_EQ(f.has_value(), c.factor.has_value()) << c.dx << " " << c.dy;
        if (f) {
            EXPECT_NEAR(*f, *c.factor, 1e-12) << c.dx << " " << c.dy;
        }
    }
}

TEST(ZoomToPointer, StepsStopAtTheLimits) {
    EXPECT_NEAR(keyZoomStep(1.0, true), 1.05, 1e-12);
    EXPECT_NEAR(keyZoomStep(1.0, false), 1 / 1.05, 1e-12);
    // Compared exactly: a step at the limit returns the limit itself, which lets zoomChanges
    // report that nothing is to be done.
    EXPECT_EQ(keyZoomStep(2.0, true), 2.0);
    EXPECT_EQ(keyZoomStep(0.5, false), 0.5);
    EXPECT_FALSE(zoomChanges(2.0, keyZoomStep(2.0, true)));
    EXPECT_TRUE(zoomChanges(1.0, keyZoomStep(1.0, true)));
    EXPECT_NEAR(smoothZoomStep(1.0, 10), 1.03, 1e-12);
    // A 5 % step from 1.9 would reach only 1.995, so this step is bounded by the zoom limit and
    // not by the wheel's step size.
    EXPECT_EQ(smoothZoomStep(1.9, 1000), 2.0);
}
