#include "buses/frame_scheduler.h"
#include "buses/zoom_controller.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace cv;

TEST(ZoomController, SetZoomClampsAndNotifiesOnlyOnAChangeOfAtLeastATenThousandth) {
    struct Case {
        double from;
        double set;
        double expected;
        bool notifies;
    };
    // 1.0001 - 1.0 is just below 0.0001 in binary reals, so the change case sits a little above.
    const Case cases[] = {
        {1.0, 3.0, 2.0, true},      {1.0, 0.1, 0.5, true},         {1.0, 1.5, 1.5, true},
        {1.0, 1.00005, 1.0, false}, {1.0, 1.00015, 1.00015, true}, {2.0, 2.5, 2.0, false},
        {0.5, -1.0, 0.5, false},    {1.2, 1.2, 1.2, false},
    };
    for (const Case& c : cases) {
        FrameScheduler frames;
        ZoomController zoom(frames);
        zoom.setZoom(c.from);
        QSignalSpy spy(&zoom, &RequestBus::changed);
        zoom.setZoom(c.set);
        EXPECT_DOUBLE_EQ(zoom.zoom(), c.expected) << c.from << " -> " << c.set;
        EXPECT_EQ(spy.count(), c.notifies ? 1 : 0) << c.from << " -> " << c.set;
    }
}

TEST(ZoomController, FitToWidthLeavesAMarginOfFourPercentAtLeastSixteen) {
    struct Case {
        double width;
        double expected;
    };
    const Case cases[] = {
        {1000, 960.0 / 1300}, // margin 40
        {300, 0.5},           // margin 16, 284 / 1300 clamped
        {1300, 1248.0 / 1300},
        {400, 0.5},  // margin 16 (4 % is 16), 384 / 1300 clamped
        {3000, 2.0}, // 2880 / 1300 clamped
        {2000, 1920.0 / 1300},
        {16, 1.0}, // nothing left after the margin: zoom stays
        {0, 1.0},
    };
    for (const Case& c : cases) {
        FrameScheduler frames;
        ZoomController zoom(frames);
        zoom.updateAvailableWidth(c.width);
        zoom.fitWidth();
        EXPECT_TRUE(zoom.fitMode());
        EXPECT_DOUBLE_EQ(zoom.zoom(), c.expected) << c.width;
    }
}

TEST(ZoomController, FitModeItselfNotifiesNobodyAndEndsWithSetZoom) {
    FrameScheduler frames;
    ZoomController zoom(frames);
    QSignalSpy spy(&zoom, &RequestBus::changed);
    zoom.fitWidth(); // no width yet: mode on, zoom unchanged
    EXPECT_TRUE(zoom.fitMode());
    EXPECT_EQ(zoom.zoom(), 1.0);
    zoom.setZoom(1.0); // same zoom: fit mode ends silently
    EXPECT_FALSE(zoom.fitMode());
    zoom.zoomReset();
    EXPECT_EQ(spy.count(), 0);
}

TEST(ZoomController, WidthReportsRefitOnceAfterTheFrameWhenTheyMoveByThirtyTwo) {
    FrameScheduler frames;
    ZoomController zoom(frames);
    zoom.fitWidth();
    QSignalSpy spy(&zoom, &RequestBus::changed);

    zoom.updateAvailableWidth(1000); // first report: moves by 1000
    EXPECT_TRUE(zoom.refitScheduled());
    zoom.updateAvailableWidth(1400); // a refit is already scheduled; takes the width stored then
    EXPECT_EQ(spy.count(), 0) << "the refit waits for the frame";
    frames.flush();
    EXPECT_FALSE(zoom.refitScheduled());
    EXPECT_DOUBLE_EQ(zoom.zoom(), (1400 - 56) / 1300.0);
    EXPECT_EQ(spy.count(), 1);

    // Small steps never refit, even when they add up past the threshold.
    for (double w : {1431.0, 1462.0, 1493.0, 1524.0}) {
        zoom.updateAvailableWidth(w);
        EXPECT_FALSE(zoom.refitScheduled()) << w;
    }
    frames.flush();
    EXPECT_EQ(spy.count(), 1);
    zoom.updateAvailableWidth(1556); // exactly 32
    EXPECT_TRUE(zoom.refitScheduled());
    frames.flush();
    EXPECT_DOUBLE_EQ(zoom.zoom(), (1556 - 1556 * 0.04) / 1300.0);

    // Fit mode ended before the frame: the scheduled refit does nothing.
    zoom.updateAvailableWidth(1000);
    zoom.setZoom(1.5);
    frames.flush();
    EXPECT_EQ(zoom.zoom(), 1.5);
    // Without fit mode nothing is scheduled.
    zoom.updateAvailableWidth(500);
    EXPECT_FALSE(zoom.refitScheduled());
    EXPECT_FALSE(frames.hasPending());
}
