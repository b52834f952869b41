// The playback rules: playback beats mapped onto the written song through a repeating order, the
// cursor that holds against small steps back, the follow that moves on only at a new bar, and the
// bar playback starts from.
#include "sheet/interaction/playback_follow.h"

#include "model/song_geometry.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {

// |: 0 1 :| 2 (3/4) 3 (hidden)
SongPtr repeatSong() {
    return Song::make(
        {.bars = {Bar::make({.leadingRepeat = true}), Bar::make({.endBarline = Barline::repeatEnd}),
                  Bar::make({.timeSigNumerator = 3, .timeSigDenominator = 4}),
                  Bar::make({.timeSigNumerator = 4, .timeSigDenominator = 4, .hidden = true})}});
}

} // namespace

TEST(PlaybackFollow, PlaybackBeatsLandInTheWrittenBarTheyPlay) {
    const SongPtr song = repeatSong();
    const QList<int> order{0, 1, 0, 1, 2, 3};
    const struct {
        std::optional<QList<int>> order;
        double beat;
        double layout;
    } cases[] = {
        {order, 0.0, 0.0},          {order, 5.5, 5.5},
        {order, 8.0, 0.0}, // the second pass starts at bar 0
        {order, 13.25, 5.25},       {order, 16.0, 8.0},
        {order, 18.5, 10.5}, // the 3/4 bar
        {order, 19.0, 11.0},        {order, 22.9, 14.9},
        {order, 23.0, 23.0},        // past the order's end: unchanged
        {order, -2.0, -2.0},        // the count-in
        {std::nullopt, 13.0, 13.0}, // no order: the written song
        {order, 8.0 - 1e-10, 0.0},  // within 1e-9 of a bar's end counts to the next bar
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.beat);
        EXPECT_NEAR(playbackBeatToLayoutBeat(*song, c.order, c.beat), c.layout, 1e-9);
    }
}

TEST(PlaybackFollow, TheCursorHoldsAgainstStepsBackOfLessThanHalfABeat) {
    const struct {
        double shown, d, next;
    } cases[] = {
        {-1, 3.0, 3.0},   {5.0, 4.7, 5.0}, {5.0, 4.51, 5.0},
        {5.0, 4.4, 4.4},  {5.0, 6.0, 6.0}, {5.0, 0.0, 0.0}, // a repeat jumps back
        {0.0, -0.2, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shown << " -> " << c.d);
        EXPECT_DOUBLE_EQ(nextCursorBeat(c.shown, c.d), c.next);
    }
}

TEST(PlaybackFollow, TheFollowMovesOnOnlyAtANewBar) {
    QList<BarPtr> bars;
    for (int i = 0; i < 8; ++i)
        bars << Bar::make();
    const SongPtr song = Song::make({.bars = bars}); // two lines of four
    ASSERT_EQ(lineOfBar(*song, 4), 1);
    FollowState state;
    EXPECT_FALSE(followBeat(state, *song, -1.5)); // count-in
    EXPECT_EQ(state.bar, -1);

    std::optional<FollowStep> step = followBeat(state, *song, 0.5);
    ASSERT_TRUE(step);
    EXPECT_TRUE(step->movingForward);
    EXPECT_TRUE(step->lineChanged);
    EXPECT_FALSE(followBeat(state, *song, 3.9)); // same bar
    step = followBeat(state, *song, 4.0);
    ASSERT_TRUE(step);
    EXPECT_TRUE(step->movingForward);
    EXPECT_FALSE(step->lineChanged);
    step = followBeat(state, *song, 17.0); // bar 4, line 1
    ASSERT_TRUE(step);
    EXPECT_TRUE(step->lineChanged);
    EXPECT_EQ(state.bar, 4);
    EXPECT_EQ(state.line, 1);
    EXPECT_DOUBLE_EQ(state.x, 17.0);
    step = followBeat(state, *song, 1.0); // a repeat back to line 0
    ASSERT_TRUE(step);
    EXPECT_FALSE(step->movingForward);
    EXPECT_TRUE(step->lineChanged);
    step = followBeat(state, *song, 30.0); // bar 7, forward onto line 1 again
    ASSERT_TRUE(step);
    EXPECT_TRUE(step->movingForward);
    EXPECT_TRUE(step->lineChanged);
    EXPECT_EQ(state.bar, 7);
}

TEST(PlaybackFollow, PlaybackStartsAtTheLowestLoopedBarOrTheCurrentVisibleOne) {
    const SongPtr song = Song::make({.bars = {Bar::make({.hidden = true}), Bar::make(), Bar::make(),
                                              Bar::make({.hidden = true}), Bar::make()}});
    const SongPtr allHidden =
        Song::make({.bars = {Bar::make({.hidden = true}), Bar::make({.hidden = true})}});
    const struct {
        const char* name;
        SongPtr song;
        bool loop;
        QList<int> selected;
        std::optional<int> current;
        int start;
    } cases[] = {
        {"loop with bars", song, true, {4, 2}, 1, 2},
        {"loop without bars", song, true, {}, 2, 2},
        {"bars without loop", song, false, {4}, 2, 2},
        {"current bar", song, false, {}, 4, 4},
        {"no current bar, bar 0 hidden", song, false, {}, std::nullopt, 1},
        {"hidden current bar", song, false, {}, 3, 1},
        {"past the end", song, false, {}, 99, 4},
        {"every bar hidden", allHidden, false, {}, 1, 0},
        {"no bars", Song::make({}), true, {3}, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(playbackStartBar(*c.song, c.loop, c.selected, c.current), c.start);
    }
}
