// The bracket rules of one line: the runs of the endings, where each bracket stands and closes,
// the hit zones, and the pairs a drag on a closing end proposes (passes kept, unchanged skipped).
#include "sheet/interaction/volta_brackets.h"

#include "model/song_builders.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// A line of `count` bars of width 100 from `first`, every bar with a normal end barline.
VoltaLine lineOf(int first, int count, QList<std::pair<int, Barline>> barlines = {}) {
    VoltaLine l;
    l.firstBar = first;
    l.barCount = count;
    // One edge more than there are bars: bar i of the line spans edges i to i + 1. Edges start at
    // 0 whatever the first bar is, so x is local to the line: with first = 6, bar 7 spans
    // 100..200.
    for (int i = 0; i <= count; ++i)
        l.edges << 100.0 * i;
    for (int i = 0; i < count; ++i)
        l.endBarlines << Barline::normal;
    for (const auto& [bar, b] : barlines)
        l.endBarlines[bar - first] = b;
    return l;
}

// The bar ranges of a pair as plain values, so a whole proposal is compared and printed at once.
// Passes are not part of it; the test on passes reads them from the endings.
struct Bars {
    int f1, l1;
    std::optional<int> f1b, l1b;
    int f2, l2;
    std::optional<int> f2b, l2b;
    friend bool operator==(const Bars&, const Bars&) = default;
};

// Needs at least one ending. With a single ending, first() and last() are the same one, and its
// ranges appear twice.
Bars barsOf(const VoltaPair& p) {
    const VoltaEnding& a = *p.endings.first();
    const VoltaEnding& b = *p.endings.last();
    return {a.firstBar, a.lastBar, a.firstBar2, a.lastBar2, b.firstBar, b.lastBar, b.firstBar2, b.lastBar2};
}

std::ostream& operator<<(std::ostream& os, const Bars& b) {
    const auto o = [](std::optional<int> v) { return v ? std::to_string(*v) : std::string("-"); };
    return os << b.f1 << ".." << b.l1 << " (" << o(b.f1b) << ".." << o(b.l1b) << ") / " << b.f2 << ".."
              << b.l2 << " (" << o(b.f2b) << ".." << o(b.l2b) << ")";
}

} // namespace

TEST(VoltaRuns, EachBarBelongsToItsFirstCoveringEnding) {
    // First ending 2..3, second 4..6 split after the line's end (bar 5) into 6..6.
    const VoltaPairPtr pair = voltaGroup({{2, 3, {}, {}, {1}}, {4, 5, 6, 6, {2}}});
    const VoltaLine first = lineOf(0, 6);
    EXPECT_EQ(voltaRunInLine(*pair, 1, first), (VoltaRun{2, 3}));
    // The second ending is stored as 4..5 and 6..6. A line gets only the part that lies on it:
    // 4..5 in bars 0..5, then 6..6 in bars 6..11.
    EXPECT_EQ(voltaRunInLine(*pair, 2, first), (VoltaRun{4, 5}));
    const VoltaLine second = lineOf(6, 6);
    EXPECT_FALSE(voltaRunInLine(*pair, 1, second).has_value());
    EXPECT_EQ(voltaRunInLine(*pair, 2, second), (VoltaRun{6, 6}));
}

// A run closes only if its last bar is the last bar of the ending's final segment. Run 1..2 spans
// 100..300, and a repeat at its closing end pulls the right edge back by 10 to 290; a double
// barline does not. A run that goes on elsewhere keeps the full edge even on a repeat, as 2..3 of
// the ending 2..5 does with 400.
TEST(VoltaRuns, PlaceClosesOnTheLastBarAndStopsShortOfARepeat) {
    struct Case {
        const char* name;
        VoltaEnding ending;
        VoltaRun run;
        Barline endOfRun;
        VoltaRunPlace want;
    };
    const Case cases[] = {
        {"closing on a repeat end", {1, 2, {}, {}, {1}}, {1, 2}, Barline::repeatEnd, {100, 290, true, false}},
        {"closing on repeat both", {1, 2, {}, {}, {1}}, {1, 2}, Barline::repeatBoth, {100, 290, true, false}},
        {"closing on a double barline",
         {3, 3, {}, {}, {2}},
         {3, 3},
         Barline::doubleBarline,
         {300, 400, true, false}},
        {"running on over the line's end",
         {2, 5, {}, {}, {1}},
         {2, 3},
         Barline::repeatEnd,
         {200, 400, false, false}},
        {"first segment of a split ending",
         {2, 3, 4, 5, {2}},
         {2, 3},
         Barline::normal,
         {200, 400, false, false}},
        {"second segment closes", {0, 1, 2, 3, {2}}, {2, 3}, Barline::normal, {200, 400, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The barline belongs to the last bar of the run, which is not the ending's last bar when
        // the ending runs on.
        const VoltaLine line = lineOf(0, 4, {{c.run.last, c.endOfRun}});
        const VoltaRunPlace got = voltaRunPlace(c.ending, c.run, line);
        EXPECT_DOUBLE_EQ(got.left, c.want.left);
        EXPECT_DOUBLE_EQ(got.right, c.want.right);
        EXPECT_EQ(got.closes, c.want.closes);
        EXPECT_EQ(got.secondSegment, c.want.secondSegment);
    }
}

TEST(VoltaHits, ResizeOnlyInTheLastTwentyOfAClosingRun) {
    // First ending 1..2 ends on a repeat (right edge 290), second 3..3 (right edge 400).
    const VoltaPairPtr pair = VoltaPair::make(1, 2, 3, 3);
    const VoltaLine line = lineOf(0, 4, {{2, Barline::repeatEnd}});
    struct Case {
        double x;
        std::optional<VoltaHoverZone> zone;
        int ending;
    };
    // The first bracket ends at 290, so its resize zone starts just after 270: 270 itself still
    // moves, while 271 and the edge 290 resize. 295 falls into the gap the repeat leaves before
    // the second bracket at 300, and hits nothing. The second bracket ends at 400, which puts 381
    // in its resize zone.
    const Case cases[] = {
        {50, std::nullopt, 0},
        {100, VoltaHoverZone::move, 1},
        {270, VoltaHoverZone::move, 1},
        {271, VoltaHoverZone::resize, 1},
        {290, VoltaHoverZone::resize, 1},
        {295, std::nullopt, 0},
        {300, VoltaHoverZone::move, 2},
        {381, VoltaHoverZone::resize, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        const std::optional<VoltaHit> hit = hitTestVolta({pair}, line, c.x);
        // Has to stop the test on a mismatch, because the zone of the case is dereferenced below
        // whenever there is a hit.
        ASSERT_EQ(hit.has_value(), c.zone.has_value());
        if (!hit) continue;
        EXPECT_EQ(hit->zone, *c.zone);
        EXPECT_EQ(hit->endingNumber, c.ending);
        EXPECT_EQ(hit->pair, pair);
    }
    // A run without its end in the line offers no resize zone.
    const VoltaLine cut = lineOf(0, 2);
    // The line holds bars 0..1, so the ending 1..3 is drawn from 100 to 200 and stays open. 195
    // would lie in the last twenty of a closed run; here it only moves, and a move hit starts no
    // resize drag.
    const std::optional<VoltaHit> open = hitTestVolta({VoltaPair::make(1, 3, 4, 4)}, cut, 195);
    ASSERT_TRUE(open.has_value());
    EXPECT_EQ(open->zone, VoltaHoverZone::move);
    EXPECT_FALSE(beginVoltaDrag(*open, 195).has_value());
}

TEST(VoltaDrags, ProposalsOfTheResizeTable) {
    struct Case {
        const char* name;
        VoltaPairPtr pair;
        double pressX;
        // Empty when the pointer is over no bar. The end is then counted from the press: 420 - 290
        // = 130 is one whole bar width, so the end goes from bar 2 to bar 3.
        std::optional<int> barUnder;
        double x;
        // When the first ending's end moves, the second ending shifts by the same number of bars
        // and keeps its length: 1..2 to 1..3 turns 3..4 into 4..5. Moving the second ending's end
        // leaves the first as it was.
        Bars want;
    };
    // Line 0..5 (bars of width 100).
    const Case cases[] = {
        {"first ending one bar longer, second follows",
         VoltaPair::make(1, 2, 3, 4),
         290,
         3,
         390,
         {1, 3, {}, {}, 4, 5, {}, {}}},
        {"first ending past the line's end stops at its last bar",
         VoltaPair::make(1, 2, 3, 4),
         290,
         9,
         990,
         {1, 5, {}, {}, 6, 7, {}, {}}},
        {"first ending dragged left stops at its first bar",
         VoltaPair::make(2, 3, 4, 4),
         390,
         0,
         10,
         {2, 2, {}, {}, 3, 3, {}, {}}},
        {"off every bar the pointer counts bar widths",
         VoltaPair::make(1, 2, 3, 4),
         290,
         std::nullopt,
         420,
         {1, 3, {}, {}, 4, 5, {}, {}}},
        {"second ending into the next line",
         VoltaPair::make(1, 2, 3, 4),
         490,
         8,
         490,
         {1, 2, {}, {}, 3, 8, {}, {}}},
        {"second ending not before its first bar",
         VoltaPair::make(1, 2, 3, 4),
         490,
         0,
         0,
         {1, 2, {}, {}, 3, 3, {}, {}}},
    };
    // The two endings have different limits. The first stops at the line's last bar, so bar 9
    // becomes 5 and the second ending shifts by three to 6..7. The second may end past the line,
    // as at bar 8. Neither can end before its own first bar.
    const VoltaLine line = lineOf(0, 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The line has no repeats, so the first ending 1..2 closes at 300 and a press at 290 takes
        // hold of its end.
        const std::optional<VoltaHit> hit = hitTestVolta({c.pair}, line, c.pressX);
        ASSERT_TRUE(hit.has_value());
        std::optional<VoltaDrag> drag = beginVoltaDrag(*hit, c.pressX);
        ASSERT_TRUE(drag.has_value());
        const VoltaPairPtr proposal = resolveVoltaDragUpdate(*drag, line, c.barUnder, c.x);
        ASSERT_TRUE(proposal);
        EXPECT_EQ(barsOf(*proposal), c.want);
    }
}

TEST(VoltaDrags, SecondSegmentsMoveTheirOwnEnd) {
    // First ending 4..5 continued as 6..7 on the next line (6..11); second ending 8..9.
    const VoltaPairPtr pair = voltaGroup({{4, 5, 6, 7, {1}}, {8, 9, {}, {}, {2}}});
    const VoltaLine next = lineOf(6, 6);
    // Edges begin at 0 again on this line: bar 7 spans 100..200, and 195 lies in the last twenty
    // of the run 6..7.
    const std::optional<VoltaHit> hit = hitTestVolta({pair}, next, 195);
    ASSERT_TRUE(hit.has_value());
    EXPECT_TRUE(hit->secondSegment);
    std::optional<VoltaDrag> drag = beginVoltaDrag(*hit, 195);
    ASSERT_TRUE(drag.has_value());
    // The drag counts from the end of the second segment, not from bar 5, where the main range
    // ends.
    EXPECT_EQ(drag->startBar, 7);
    const VoltaPairPtr proposal = resolveVoltaDragUpdate(*drag, next, 8, 295);
    ASSERT_TRUE(proposal);
    // Only the second segment grows, from 6..7 to 6..8, while 4..5 stays. The second ending makes
    // room by one bar, from 8..9 to 9..10.
    EXPECT_EQ(barsOf(*proposal), (Bars{4, 5, 6, 8, 9, 10, {}, {}}));
}

TEST(VoltaDrags, EachEndingKeepsItsPasses) {
    const VoltaPairPtr pair = voltaGroup({{1, 2, {}, {}, {1, 2, 3}}, {3, 3, {}, {}, {4}}});
    const VoltaLine line = lineOf(0, 6);
    // 295 takes the end of the first ending, 395 that of the second, so passes are checked for
    // both kinds of drag.
    for (const double pressX : {295.0, 395.0}) {
        SCOPED_TRACE(pressX);
        std::optional<VoltaDrag> drag = beginVoltaDrag(*hitTestVolta({pair}, line, pressX), pressX);
        ASSERT_TRUE(drag.has_value());
        const VoltaPairPtr proposal = resolveVoltaDragUpdate(*drag, line, 4, 450);
        ASSERT_TRUE(proposal);
        EXPECT_EQ(proposal->endings[0]->passes, (QList<int>{1, 2, 3}));
        EXPECT_EQ(proposal->endings[1]->passes, (QList<int>{4}));
    }
}

TEST(VoltaDrags, UnchangedProposalsAreSkippedButTheWayBackIsNot) {
    const VoltaPairPtr pair = VoltaPair::make(1, 2, 3, 4);
    const VoltaLine line = lineOf(0, 6);
    std::optional<VoltaDrag> drag = beginVoltaDrag(*hitTestVolta({pair}, line, 290), 290);
    ASSERT_TRUE(drag.has_value());
    // Still over the start bar: nothing to propose.
    EXPECT_FALSE(resolveVoltaDragUpdate(*drag, line, 2, 280));
    // The drag remembers the bar it proposed last, which is why it is passed on from update to
    // update and is not const.
    const VoltaPairPtr longer = resolveVoltaDragUpdate(*drag, line, 3, 350);
    ASSERT_TRUE(longer);
    // Moving within the same bar proposes nothing more.
    EXPECT_FALSE(resolveVoltaDragUpdate(*drag, line, 3, 360));
    EXPECT_FALSE(resolveVoltaDragUpdate(*drag, line, 3, 399));
    // Back over the start bar brings the start bars back.
    const VoltaPairPtr back = resolveVoltaDragUpdate(*drag, line, 2, 250);
    // Bar 2 is compared with the last proposal, bar 3, and not with the start. Otherwise the
    // longer ending would stay when the pointer returns.
    ASSERT_TRUE(back);
    EXPECT_EQ(barsOf(*back), barsOf(*pair));
}

TEST(VoltaDrags, NoWidthNoProposal) {
    const VoltaPairPtr pair = VoltaPair::make(1, 2, 3, 4);
    std::optional<VoltaDrag> drag = beginVoltaDrag(*hitTestVolta({pair}, lineOf(0, 6), 290), 290);
    ASSERT_TRUE(drag.has_value());
    VoltaLine flat = lineOf(0, 6);
    // A single edge bounds no bar, so there is no width to work with, and even a known bar under
    // the pointer yields no proposal.
    flat.edges = {0};
    EXPECT_FALSE(resolveVoltaDragUpdate(*drag, flat, 3, 390));
}

TEST(VoltaDrags, ASingleEndingProposesAPairOfTwoLikeRanges) {
    // The page refuses it: a lone ending cannot be resized.
    const VoltaPairPtr single = voltaGroup({{1, 2, {}, {}, {1}}});
    const VoltaLine line = lineOf(0, 6);
    std::optional<VoltaDrag> drag = beginVoltaDrag(*hitTestVolta({single}, line, 290), 290);
    ASSERT_TRUE(drag.has_value());
    const VoltaPairPtr proposal = resolveVoltaDragUpdate(*drag, line, 3, 390);
    ASSERT_TRUE(proposal);
    // The lone ending is taken as both first and second. As the first it grows from 1..2 to 1..3;
    // as the second, the same 1..2 shifts by one to 2..3, so the ranges overlap.
    EXPECT_EQ(barsOf(*proposal), (Bars{1, 3, {}, {}, 2, 3, {}, {}}));
}

TEST(VoltaRows, StartOfARowByEveryKindOfEndingStart) {
    const VoltaPairPtr pair = voltaGroup({{2, 3, 4, 5, {1}}, {6, 7, 8, 9, {2}}});
    // Goes over every bar from 0 to 10, so bars inside or after an ending are checked to give
    // false too. Bars 4 and 8 count because a second segment starts there.
    for (int bar = 0; bar < 11; ++bar) {
        SCOPED_TRACE(bar);
        EXPECT_EQ(voltaAtRowStart({pair}, bar), bar == 2 || bar == 4 || bar == 6 || bar == 8);
    }
}
