// A kept window frame brought back inside the screen: moved first, shrunk only where moving is not
// enough, never below the window's minimum size.
#include "runner/window_frame_fit.h"

#include <QList>
#include <gtest/gtest.h>

using namespace cv;

// Checks position and size on each axis separately: a frame too wide but low enough loses width
// and keeps its height.
TEST(FitFrameInto, MovesFirstThenShrinksNeverBelowTheMinimum) {
    const QSize minimum(980, 640);
    const QRect screen(0, 0, 1920, 1000);
    struct Case {
        const char* name;
        QRect available;
        QRect kept;
        QRect fitted;
    };
    // A frame moves by as much as it overhangs: 600 + 820 = 1420 passes a height of 1000 by 420,
    // so y becomes 180. On the second screen, which ends at 1920 + 1280 = 3200, a frame ending at
    // 4000 moves left by 800 to 2200. In the last case 1280 x 820 shrinks to 980 x 640 and no
    // further, though the area is 800 x 600.
    const QList<Case> cases = {
        {"inside stays", screen, QRect(40, 30, 1000, 700), QRect(40, 30, 1000, 700)},
        {"full height 20 px down moves up", screen, QRect(100, 20, 1280, 1000), QRect(100, 0, 1280, 1000)},
        {"taller than the screen shrinks", screen, QRect(100, 20, 1280, 1200), QRect(100, 0, 1280, 1000)},
        {"below the bottom moves up", screen, QRect(300, 600, 1280, 820), QRect(300, 180, 1280, 820)},
        {"right of the screen moves left", screen, QRect(1500, 50, 1280, 820), QRect(640, 50, 1280, 820)},
        {"left and above move in", screen, QRect(-400, -90, 1280, 820), QRect(0, 0, 1280, 820)},
        {"wider than the screen shrinks", QRect(0, 0, 1280, 800), QRect(200, 0, 1600, 700),
         QRect(0, 0, 1280, 700)},
        {"a panel above the area", QRect(0, 32, 1920, 968), QRect(100, 10, 1280, 900),
         QRect(100, 32, 1280, 900)},
        {"a second screen to the right", QRect(1920, 0, 1280, 1024), QRect(3000, 100, 1000, 700),
         QRect(2200, 100, 1000, 700)},
        {"a screen below the minimum keeps the minimum", QRect(0, 0, 800, 600), QRect(50, 50, 1280, 820),
         QRect(0, 0, 980, 640)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect fitted = fitFrameInto(c.kept, c.available, minimum);
        EXPECT_EQ(fitted, c.fitted);
        // An area smaller than the minimum cannot contain the result, so containment is checked
        // only where the minimum fits.
        if (c.available.width() >= minimum.width() && c.available.height() >= minimum.height()) {
            EXPECT_TRUE(c.available.contains(fitted));
        }
    }
}
