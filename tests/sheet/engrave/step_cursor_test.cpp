// The keyboard step cursor moving on over bar ends, hidden bars and the song's end.
#include "sheet/engrave/step_cursor.h"

#include <gtest/gtest.h>

using namespace cv;

TEST(StepCursor, Advance) {
    const BarPtr plain = Bar::make();
    const BarPtr hidden = Bar::make({.hidden = true});
    const BarPtr threeFour = Bar::make({.timeSigNumerator = 3, .timeSigDenominator = 4});
    const SongPtr song = Song::make({.bars = {plain, hidden, plain, threeFour, hidden}});
    struct Case {
        int bar;
        double beat;
        double step;
        std::pair<int, double> to;
    };
    const Case cases[] = {
        {0, 1, 0.5, {0, 1.5}},
        {0, 3.5, 0.5, {2, 0.0}},   // the hidden bar is skipped
        {0, 3.99995, 0, {2, 0.0}}, // within a ten-thousandth of the end counts as the end
        {2, 3, 1, {3, 0.0}},
        {3, 2.5, 0.5, {3, 2.9999}}, // only a hidden bar follows: stay on the bar's last position
        {3, 2, 4, {3, 2.9999}},
        {0, 0.5, -1, {0, 0.0}}, // never before the bar's start
    };
    for (const Case& c : cases) {
        const auto got = stepCursorAdvance(*song, c.bar, c.beat, c.step);
        EXPECT_EQ(got.first, c.to.first) << c.bar << " " << c.beat << "+" << c.step;
        EXPECT_NEAR(got.second, c.to.second, 1e-12) << c.bar << " " << c.beat << "+" << c.step;
    }
}
