// Keyboard marking of bars over hidden bars and multi-bar rests.
#include "model/bar_marking.h"

#include "song_builders.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {
// Bar 2 hidden; bars 3 to 5 one rest headed by 3; 8 bars.
SongPtr markingSong() {
    return songOf(barsWith(8, {{2, {.hidden = true}}, {3, {.multiRestCount = 3}}}));
}
} // namespace

TEST(BarMarking, NextMarkableBar) {
    const SongPtr s = markingSong();
    const struct {
        int from, step;
        std::optional<int> next;
    } rows[] = {{1, 1, 3},
                {3, 1, 6},
                {7, 1, std::nullopt},
                {6, -1, 3},
                {3, -1, 1},
                {0, -1, std::nullopt},
                {-1, 1, 0},
                {-3, 1, std::nullopt},
                {1, 0, std::nullopt},
                {0, 3, 3},
                {2, 2, 6},
                {99, -1, std::nullopt}};
    for (const auto& r : rows)
        EXPECT_EQ(nextMarkableBar(*s, r.from, r.step), r.next) << r.from << " " << r.step;
    EXPECT_FALSE(nextMarkableBar(*songOf({}), 0, 1));
}

TEST(BarMarking, Steps) {
    const SongPtr s = markingSong();
    // Without extend the marking follows the cursor and collapses to it.
    BarMarking m = stepBarMarking(*s, 1, false, 1, 1);
    EXPECT_EQ(m, (BarMarking{3, 3, {3}}));
    m = stepBarMarking(*s, m.anchor, false, m.cursor, 1);
    EXPECT_EQ(m, (BarMarking{6, 6, {6}}));
    // At the last bar the cursor stays.
    EXPECT_EQ(stepBarMarking(*s, 0, false, 7, 1), (BarMarking{7, 7, {7}}));

    // With extend the anchor stays and everything between is marked, hidden and covered bars included.
    m = stepBarMarking(*s, 1, true, 1, 1);
    EXPECT_EQ(m, (BarMarking{1, 3, {1, 2, 3}}));
    m = stepBarMarking(*s, m.anchor, true, m.cursor, 1);
    EXPECT_EQ(m, (BarMarking{1, 6, {1, 2, 3, 4, 5, 6}}));
    m = stepBarMarking(*s, 6, true, 6, -1);
    EXPECT_EQ(m, (BarMarking{6, 3, {3, 4, 5, 6}}));
    EXPECT_EQ(stepBarMarking(*s, 0, true, 0, -1), (BarMarking{0, 0, {0}}));
}
