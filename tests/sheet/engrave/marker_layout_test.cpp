// Where segno, coda and fine markers sit over a line, and which bar lies under an x.
#include "sheet/engrave/marker_layout.h"

#include <gtest/gtest.h>

using namespace cv;

// Bars lie between neighbouring edges, so three edges give bars 0 and 1, and index 2 has no bar.
// Segno and coda stand 4 right of the bar's left edge; a coda sharing its bar with a segno moves
// on by 40 on screen or 60 in print. Fine hangs 36 left of the right edge: 200 - 36 = 164 for bar
// 1.
TEST(MarkerLayout, BaseLeftOnScreenAndInPrint) {
    const QList<double> edges{0, 100, 200};
    struct Case {
        MarkerKind kind;
        int index;
        bool segnoToo;
        bool print;
        std::optional<double> left;
    };
    const Case cases[] = {
        {MarkerKind::segno, 1, false, false, 104},
        {MarkerKind::coda, 0, false, false, 4},
        {MarkerKind::coda, 0, true, false, 44},
        {MarkerKind::coda, 0, true, true, 64},
        {MarkerKind::fine, 1, false, false, 164},
        {MarkerKind::fine, 0, true, true, 64},
        {MarkerKind::segno, 2, false, false, std::nullopt},
        {MarkerKind::fine, -1, false, false, std::nullopt},
        {MarkerKind::toCoda, 0, false, false, std::nullopt},
        {MarkerKind::noChord, 0, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(markerBaseLeftFor(c.kind, edges, c.index, c.segnoToo, c.print), c.left)
            << "kind " << static_cast<int>(c.kind) << " at " << c.index;
    }
    EXPECT_EQ(markerBaseLeftFor(MarkerKind::segno, {}, 0, false, false), std::nullopt);
}

// The upper limit for a marker is the width less 20, and 0 wins when the two limits conflict:
// width 10 would give -10.
TEST(MarkerLayout, ClampAndBarUnderX) {
    EXPECT_EQ(clampMarkerLeft(50, 60), 40);
    EXPECT_EQ(clampMarkerLeft(5, 10), 0);
    EXPECT_EQ(clampMarkerLeft(-3, 300), 0);
    EXPECT_EQ(clampMarkerLeft(120, 300), 120);

    const QList<double> edges{0, 100, 200, 300};
    struct Case {
        double x;
        int bar;
    };
    // An x on an inner edge belongs to the bar at its right, so 100 gives bar 1. Values beyond
    // either end stick to the first or last bar.
    const Case cases[] = {{-5, 0}, {0, 0}, {99.9, 0}, {100, 1}, {250, 2}, {300, 2}, {400, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(barIndexAtX(edges, 3, c.x), c.bar) << c.x;
    EXPECT_EQ(barIndexAtX(edges, 0, 50), 0);
    EXPECT_EQ(barIndexAtX({}, 0, 50), 0);
    EXPECT_EQ(barIndexAtX({0, 100}, 3, 150), 2); // fewer edges than bars: the last edge serves
}
