// Where chord-row gestures land: grid snapping of beats and lengths, the note-value labels of the
// badges, the range an empty slot's drag adds, the grip's move, both edges and the scissors.
#include "sheet/interaction/chord_snapping.h"

#include <QElapsedTimer>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace cv;

TEST(ChordSnapping, BeatsAndLengthsSnapToTheGridInsideTheirLimits) {
    struct Case {
        double value, a, b, expected;
    };
    // snapBeatToGrid(beat, grid, largest)
    for (const Case c : {Case{3.9, 0.5, 3.75, 3.5}, Case{-0.3, 0.5, 4, 0}, Case{1.26, 0.25, 4, 1.25},
                         Case{2.2, 0, 2, 2}, Case{1, 0.5, 0, 0}, Case{1.76, 0.5, 1.875, 1.5}}) {
        EXPECT_DOUBLE_EQ(snapBeatToGrid(c.value, c.a, c.b), c.expected)
            << c.value << " " << c.a << " " << c.b;
    }
    // snapLengthToGrid(length, largest, grid)
    for (const Case c : {Case{0.1, 4, 0.5, 0.5}, Case{5, 4, 0.5, 4}, Case{0.3, 0.2, 0.5, 0.5},
                         Case{1.3, 4, 0.5, 1.5}, Case{3.8, 3.75, 0.5, 3.5}, Case{2.7, 4, 0, 2.7}}) {
        EXPECT_DOUBLE_EQ(snapLengthToGrid(c.value, c.a, c.b), c.expected)
            << c.value << " " << c.a << " " << c.b;
    }
}

TEST(ChordSnapping, NoteValueLabelsNameValuesSumsAndOddLengths) {
    struct Case {
        double beats;
        const char* label;
    };
    for (const Case c : {Case{4, "1/1"}, Case{3, "p1/2"}, Case{1.5, "p1/4"}, Case{5, "1/1+1/4"},
                         Case{7, "1/1+p1/2"}, Case{0.1, "0.10"}, Case{1.125, "1/4"}, Case{0.25, "1/16"},
                         Case{0.3755, "p1/16"}, Case{8.5, "1/1+1/1+1/8"}, Case{0, "0.00"}}) {
        EXPECT_EQ(noteValueLabel(c.beats), QString::fromLatin1(c.label)) << c.beats;
    }
}

TEST(ChordSnapping, HugeLengthsFromAFileGetALabelAtOnce) {
    QElapsedTimer clock;
    clock.start();
    // 64 whole notes are still spelt out; beyond that the length shows as a number.
    EXPECT_EQ(noteValueLabel(256).count(QStringLiteral("1/1")), 64);
    EXPECT_EQ(noteValueLabel(1e9), QStringLiteral("1000000000.00"));
    EXPECT_FALSE(noteValueLabel(1e300).isEmpty());
    EXPECT_FALSE(noteValueLabel(std::numeric_limits<double>::infinity()).isEmpty());
    EXPECT_FALSE(noteValueLabel(std::numeric_limits<double>::quiet_NaN()).isEmpty());
    EXPECT_LT(clock.elapsed(), 1000);
}

TEST(ChordSnapping, AnEmptySlotsDragAddsASnappedRangeInsideTheSlot) {
    struct Case {
        double from, to, width, start, length, grid;
        std::optional<BeatRange> expected;
    };
    const Case cases[] = {
        // A slot over [1, 4), 120 px wide: 40 px per beat, grid 0.5.
        {4, 44, 120, 1, 3, 0.5, BeatRange{1.0, 1.0}},
        {44, 4, 120, 1, 3, 0.5, BeatRange{1.0, 1.0}},
        {10, 50, 120, 1, 3, 0.5, BeatRange{1.5, 1.0}}, // 2.5 grid steps round to 3
        {12, 18, 120, 1, 3, 0.5, BeatRange{1.5, 0.5}}, // both ends on 1.5: still one step
        // A slot over [1, 3.75): the one step from 3.5 is cut at the slot's end.
        {100, 106, 110, 1, 2.75, 0.5, BeatRange{3.5, 0.25}},
        {10, 13, 120, 1, 3, 0.5, std::nullopt}, // 3 px is a click
        // A slot over [0.2, 1.0), 32 px wide: the start snaps to 0 and is kept at the slot's start.
        {0, 32, 32, 0.2, 0.8, 0.5, BeatRange{0.2, 0.8}},
        {0, 30, 0, 0, 4, 0.5, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto range = snappedDragRange(c.from, c.to, c.width, c.start, c.length, c.grid);
        ASSERT_EQ(range.has_value(), c.expected.has_value()) << c.from << "->" << c.to;
        if (!range) continue;
        EXPECT_NEAR(range->start, c.expected->start, 1e-9) << c.from << "->" << c.to;
        EXPECT_NEAR(range->length, c.expected->length, 1e-9) << c.from << "->" << c.to;
    }
    EXPECT_EQ(noteValueLabel(0.8), QStringLiteral("p1/8")); // the badge of the slot over [0.2, 1.0)
}

TEST(ChordSnapping, TheGripMovesInWholeStepsAndNeverLeavesTheFreeRoom) {
    // A block of 1 beat at beat 1, free from 0.5 to 2.75, 40 px per beat, grid 0.5.
    const ChordMoveRoom room{.start = 1, .length = 1, .minStart = 0.5, .maxEnd = 2.75};
    EXPECT_DOUBLE_EQ(clampGripDrag(100, room, 40), 30);   // 0.75 beat of room to the right
    EXPECT_DOUBLE_EQ(clampGripDrag(-100, room, 40), -20); // 0.5 to the left
    EXPECT_DOUBLE_EQ(clampGripDrag(12, room, 40), 12);
    struct Case {
        double dragDx;
        std::optional<double> start;
    };
    for (const Case c : {Case{9, std::nullopt}, // less than half a step
                         Case{-20, 0.5},        // one step left
                         Case{20, 1.5},         // one step right
                         // 0.75 beat of room is one and a half steps: rounding gives two steps, which
                         // would run past the free room; the block stops where the room ends.
                         Case{30, 1.75}, Case{-30, 0.5}}) {
        EXPECT_EQ(gripMoveTarget(c.dragDx, room, 40, 0.5), c.start) << c.dragDx;
    }
    // The room ends at the barline: half a step short of it never carries the block past it.
    const ChordMoveRoom atEnd{.start = 2, .length = 1.75, .minStart = 0, .maxEnd = 4};
    EXPECT_EQ(gripMoveTarget(clampGripDrag(1000, atEnd, 40), atEnd, 40, 0.5), 2.25);
}

TEST(ChordSnapping, EdgesStayOnTheGridAndInsideTheirLimits) {
    // Right edge: at least an eighth of a beat (or the largest length), snapped.
    EXPECT_EQ(rightEdgeLength(0.3, 3, 0.5), 0.5);
    EXPECT_EQ(rightEdgeLength(9, 3, 0.5), 3);
    EXPECT_EQ(rightEdgeLength(1.2, 3, 0.5), 1);
    EXPECT_EQ(rightEdgeLength(1, 0, 0.5), std::nullopt);
    // Left edge of a block ending at 2: on the grid, never before 0 nor closer than 0.125 to the end.
    EXPECT_EQ(snapLeftEdge(0.6, 2, 0.5), 0.5);
    EXPECT_EQ(snapLeftEdge(-3, 2, 0.5), 0);
    EXPECT_EQ(snapLeftEdge(1.99, 2, 0.25), 1.75);
    EXPECT_EQ(snapLeftEdge(1.99, 2, 0), 1.875);
    EXPECT_EQ(snapLeftEdge(1, 0, 0.5), std::nullopt);
}

TEST(ChordSnapping, ALeftDragDecidesAfterTwoPixelsBetweenLeadInAndEdge) {
    EXPECT_EQ(decideLeftResizeMode(1.9), LeftResizeMode::undecided);
    EXPECT_EQ(decideLeftResizeMode(-1.9), LeftResizeMode::undecided);
    EXPECT_EQ(decideLeftResizeMode(-2), LeftResizeMode::anticipation);
    EXPECT_EQ(decideLeftResizeMode(2), LeftResizeMode::edge);
}

TEST(ChordSnapping, TheLeadInIsAGridLengthNoLongerThanTheBarBefore) {
    struct Case {
        double beat, grid, previousBar, expected;
    };
    for (const Case c :
         {Case{-0.2, 0.5, 4, 0},                                                 // less than half a step
          Case{-0.3, 0.5, 4, 0.5}, Case{-1.6, 0.5, 4, 1.5}, Case{-9, 0.5, 4, 4}, // at most a whole note
          Case{-3, 0.5, 1.5, 1.5}, // a 3/8 bar before holds 1.5 beats
          Case{-3, 2, 1.5, 1.5},   // even where one grid step is longer
          Case{0.7, 0.5, 4, 0},    // right of the barline: none
          Case{-1, 0.5, 0, 0}}) {
        EXPECT_DOUBLE_EQ(anticipationBeats(c.beat, c.grid, c.previousBar), c.expected)
            << c.beat << " " << c.grid << " " << c.previousBar;
    }
}

TEST(ChordSnapping, TheScissorsCutOnTheBarsGridStrictlyInsideTheBlock) {
    // A block of 4 beats at 0, 160 px wide, grid 0.5: cut beats 0.5 to 3.5.
    EXPECT_EQ(snappedCutBeat(5, 160, 0, 4, 0.5), std::nullopt); // within the first quarter step
    EXPECT_EQ(snappedCutBeat(15, 160, 0, 4, 0.5), 0.5);
    EXPECT_EQ(snappedCutBeat(141, 160, 0, 4, 0.5), 3.5);
    EXPECT_EQ(snappedCutBeat(159, 160, 0, 4, 0.5), std::nullopt);
    EXPECT_EQ(snappedCutBeat(std::nullopt, 160, 0, 4, 0.5), std::nullopt);
    // A block at beat 1.25: the grid is the bar's, not the block's.
    EXPECT_EQ(snappedCutBeat(5, 80, 1.25, 2, 0.5), 1.5);
    EXPECT_EQ(cutXForBeat(1.5, 80, 1.25, 2), 10);
    EXPECT_EQ(cutXForBeat(std::nullopt, 80, 1.25, 2), std::nullopt);
}
