// The volta tool's decisions: the drag's end bar at bar middles, the first ending's refusals and its
// automatic repeat end, the second ending's required start past hidden bars, and the commit that
// removes overlapping pairs and closes with a double barline.
#include "sheet/interaction/volta_tool.h"

#include "model/song_builders.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

// The end bar follows from the direction of the drag. Rightwards from 3 over bar 5 with its middle
// at 550, x = 540 still ends at 4, while 550 and 551 end at 5. Leftwards from 5 over bar 3 with
// its middle at 350, 360 ends at 4 and 349 at 3.
TEST(VoltaToolDrag, ABarJoinsOnceThePointerPassedItsMiddle) {
    struct Case {
        const char* name;
        int start;
        std::optional<int> under;
        // The middle of the bar under the pointer, empty if that bar is not laid out. Only the
        // start bar can do without it; for another bar there is no answer.
        std::optional<double> centre;
        double x;
        std::optional<int> want;
    };
    const Case cases[] = {
        {"right, before the middle of bar 5", 3, 5, 550, 540, 4},
        {"right, past the middle of bar 5", 3, 5, 550, 551, 5},
        {"right, on the middle", 3, 5, 550, 550, 5},
        {"left, right of the middle of bar 3", 5, 3, 350, 360, 4},
        {"left, past the middle of bar 3", 5, 3, 350, 349, 3},
        {"over the start bar", 3, 3, std::nullopt, 300, 3},
        {"over no bar", 3, std::nullopt, std::nullopt, 300, std::nullopt},
        {"a bar not laid out", 3, 5, std::nullopt, 560, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(voltaToolEndBar(c.start, c.under, c.centre, c.x), c.want);
    }
}

TEST(VoltaToolFirstEnding, RepeatEndAddedWithItsMessage) {
    const SongPtr song = songOf(plainBars(10));
    const FirstEndingCommit c = commitFirstEnding(song, 3, 4);
    ASSERT_TRUE(c.song);
    EXPECT_EQ(c.song->bars[4]->endBarline, Barline::repeatEnd);
    EXPECT_EQ(c.song->bars[3]->endBarline, Barline::normal);
    // The status carries the bar number counted from 1: index 4 in the song is bar 5 in the
    // message.
    EXPECT_EQ(c.status, (VoltaToolStatus{VoltaToolStatus::Kind::autoRepeatAdded, 5}));
}

TEST(VoltaToolFirstEnding, AnExistingRepeatEndStaysWithoutAMessage) {
    // A repeat in both directions already ends the first ending, so it must not be replaced by a
    // plain repeat end, which would lose the repeat that starts after it.
    for (const Barline b : {Barline::repeatEnd, Barline::repeatBoth}) {
        const SongPtr song = songOf(barsWith(10, {{4, {.endBarline = b}}}));
        const FirstEndingCommit c = commitFirstEnding(song, 3, 4);
        ASSERT_TRUE(c.song);
        EXPECT_EQ(c.song->bars[4]->endBarline, b);
        EXPECT_FALSE(c.status.has_value());
    }
}

TEST(VoltaToolFirstEnding, RefusedWithoutAShownBarAfterIt) {
    struct Case {
        const char* name;
        QList<BarPtr> bars;
        int first, last;
    };
    // The second ending needs a bar to start on, and hidden bars do not serve. In the second case
    // bars 4 and 5 exist after the ending 2..3, but neither is shown.
    const Case cases[] = {
        {"reaching the last bar", plainBars(6), 4, 5},
        {"every later bar hidden", barsWith(6, {{4, {.hidden = true}}, {5, {.hidden = true}}}), 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SongPtr song = songOf(c.bars);
        const FirstEndingCommit got = commitFirstEnding(song, c.first, c.last);
        // A refusal yields no song at all, only the status, so the caller has to test the song
        // before using it.
        EXPECT_FALSE(got.song);
        EXPECT_EQ(got.status, (VoltaToolStatus{VoltaToolStatus::Kind::v1NeedsFollowingBar, 0}));
    }
}

TEST(VoltaToolSecondEnding, StartsAtTheFirstShownBarAfterTheFirst) {
    // The first ending ends on bar 4 and bar 5 is hidden, so the required start is bar 6, named 7
    // in a refusal because messages count from 1.
    const SongPtr song = songOf(barsWith(10, {{5, {.hidden = true}}}));
    struct Case {
        const char* name;
        int first, last;
        std::optional<std::pair<int, int>> range;
        // Read only for cases without a range; the accepted ones leave it at 0.
        int refusedBar;
    };
    // Starting at 5, one bar early, is moved to 6 and keeps the end at 7. With the end at 5 too,
    // the moved range would be 6..5, which is empty, so it is refused. Starts at 4 and at 7 are
    // refused without any snapping.
    const Case cases[] = {
        {"on the required bar", 6, 7, std::pair{6, 7}, 0},
        {"begun one bar early snaps forward", 5, 7, std::pair{6, 7}, 0},
        {"begun on the first ending's last bar", 4, 7, std::nullopt, 7},
        {"one bar early and no further", 5, 5, std::nullopt, 7},
        {"too late", 7, 8, std::nullopt, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SecondEndingRange got = decideSecondEnding(*song, 4, c.first, c.last);
        EXPECT_EQ(got.range, c.range);
        if (c.range) {
            EXPECT_FALSE(got.refusal.has_value());
        } else {
            EXPECT_EQ(got.refusal, (VoltaToolStatus{VoltaToolStatus::Kind::v2MustFollowV1, c.refusedBar}));
        }
    }
}

TEST(VoltaToolSecondEnding, OverlappingPairsGoAndTheNewOneComesLast) {
    const VoltaPairPtr early = VoltaPair::make(0, 0, 1, 1);
    const VoltaPairPtr overlapping = VoltaPair::make(5, 5, 6, 6);
    const VoltaPairPtr late = VoltaPair::make(8, 8, 9, 9);
    const SongPtr song = songOf(plainBars(12), {.voltaPairs = {early, overlapping, late}});
    // Covers bars 3..6 in all, so of the three pairs only the one on 5..6 is in its way.
    const VoltaPairPtr added = VoltaPair::make(3, 4, 5, 6);
    const SongPtr after = commitSecondEnding(*song, added, 6);
    // The pairs that remain keep their order and the new one is appended. The list is not sorted
    // by bar: the pair on 8..9 stands before the one on 3..6.
    EXPECT_EQ(after->voltaPairs, (QList<VoltaPairPtr>{early, late, added}));
}

TEST(VoltaToolSecondEnding, OverlapOfEveryPairingOfMainRanges) {
    const VoltaPairPtr added = VoltaPair::make(3, 4, 5, 6);
    struct Case {
        VoltaPairPtr existing;
        bool overlaps;
    };
    // Either range of the existing pair may meet either range of the new one, 3..4 or 5..6. With
    // 0..1 and 2..3 it is the second range, by bar 3 alone; with 4..4 or 6..6 it is the first.
    // Ranges that merely adjoin, such as 2..2 or 7..7, do not overlap. In the last case the second
    // segment 3..4 shares bars with the new pair and still does not count.
    const Case cases[] = {
        {VoltaPair::make(0, 1, 2, 2), false},
        {VoltaPair::make(0, 1, 2, 3), true},
        {VoltaPair::make(4, 4, 7, 7), true},
        {VoltaPair::make(6, 6, 7, 8), true},
        {VoltaPair::make(7, 7, 8, 9), false},
        // A second segment is not compared.
        {VoltaPair::make(0, 1, 2, 2, {.volta2FirstBar2 = 3, .volta2LastBar2 = 4}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pairOverlapsNew(*c.existing, *added), c.overlaps);
    }
}

TEST(VoltaToolSecondEnding, ClosingBarlineTable) {
    struct Case {
        Barline before, after;
    };
    // Only a normal or thin final barline gives way to the double one. A final double barline and
    // a repeat end say more than a double barline and are kept; an existing double barline stays
    // as it is.
    const Case cases[] = {
        {Barline::normal, Barline::doubleBarline},        {Barline::finalThin, Barline::doubleBarline},
        {Barline::finalDouble, Barline::finalDouble},     {Barline::repeatEnd, Barline::repeatEnd},
        {Barline::doubleBarline, Barline::doubleBarline},
    };
    for (const Case& c : cases) {
        // Bar 6 is where the new second ending closes, and its barline is the one the commit may
        // change.
        const SongPtr song = songOf(barsWith(8, {{6, {.endBarline = c.before}}}));
        const SongPtr after = commitSecondEnding(*song, VoltaPair::make(3, 4, 5, 6), 6);
        EXPECT_EQ(after->bars[6]->endBarline, c.after);
    }
}
