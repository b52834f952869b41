// Dragging marks over the bars: segno, coda and Fine clamped to their line and re-anchored to the
// bar under them at the place they are drawn, jump texts moved freely, section labels kept in their
// line and moved to unlabelled bars, and the label's in-place edit.
#include "sheet/interaction/marker_drag.h"

#include "model/song_builders.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// Line 1 of a song of four bars per line: bars 4..7, each 200 wide, its top at 300.
MarkLine lineOne() {
    // lefts holds one value more than there are bars: the four left edges and then the line's
    // right end, which the clamp and the Fine base need.
    return {.firstBar = 4, .barCount = 4, .lefts = {0, 200, 400, 600, 800}, .topY = 300, .aboveRow = 20};
}

constexpr double kBarHeight = 82;

} // namespace

TEST(MarkerDrag, SegnoAcrossTheNextBarsEdgeMovesThereAtTheSamePlace) {
    // No offset is stored, so the drag counts from the base. In bar 6 the same x is 414 - 404 =
    // 10, and y stays 5 because both bars lie on one line.
    const SongPtr song = songOf(barsWith(8, {{5, {.segnoMarker = true}}}));
    // Base of bar 5's segno: 200 + 4. Dragged 210 right: x 414 lies over bar 6 (base 404).
    const MarkerDragStep step = markerDragStep(*song, 5, MarkerKind::segno, {210, 5}, lineOne(), kBarHeight);
    ASSERT_TRUE(step.song);
    // The old bar must lose the flag as well as its offset, or the mark would show twice. movedTo
    // names the bar that now holds it.
    EXPECT_FALSE(step.song->bars[5]->segnoMarker);
    EXPECT_FALSE(step.song->bars[5]->segnoOffset.has_value());
    EXPECT_TRUE(step.song->bars[6]->segnoMarker);
    EXPECT_EQ(step.song->bars[6]->segnoOffset, (Offset{10, 5}));
    EXPECT_EQ(step.movedTo, (MarkerRef{6, MarkerKind::segno}));
}

TEST(MarkerDrag, ReanchorTable) {
    struct Case {
        const char* name;
        QList<std::pair<int, Bar::Changes>> bars;
        int bar;
        MarkerKind kind;
        Offset offset;
        // No value means that the mark keeps its bar, with the offset left as it is.
        std::optional<MarkerReanchor> want;
    };
    // Beside a segno the coda's base is 44 from the bar's left and not 4: 4 + 250 = 254 lies over
    // bar 5, and 254 - 244 leaves 10. Bar 6 ends at 600, so Fine's base is 564; 200 to the left is
    // 364, which is exactly the base in bar 5. Left of the line, x -196 still goes to bar 4, with
    // offset -200.
    const Case cases[] = {
        {"still over its bar", {{5, {.segnoMarker = true}}}, 5, MarkerKind::segno, {150, 0}, std::nullopt},
        {"a coda onto a bar with a segno takes that bar's coda base",
         {{4, {.codaMarker = true}}, {5, {.segnoMarker = true}}},
         4,
         MarkerKind::coda,
         {250, -3},
         MarkerReanchor{5, {4 + 250 - 244, -3}}},
        {"Fine re-anchored by its base 36 left of the bar's end plus the offset",
         {{6, {.fineMarker = true}}},
         6,
         MarkerKind::fine,
         {-200, 0},
         MarkerReanchor{5, {564 - 200 - 364, 0}}},
        {"never onto a bar with the same marker",
         {{5, {.segnoMarker = true}}, {6, {.segnoMarker = true}}},
         5,
         MarkerKind::segno,
         {210, 0},
         std::nullopt},
        {"left of the line: its first bar",
         {{5, {.segnoMarker = true}}},
         5,
         MarkerKind::segno,
         {-400, 0},
         MarkerReanchor{4, {204 - 400 - 4, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bars that a row does not name are plain, so only the listed marks can block a move.
        const SongPtr song = songOf(barsWith(8, c.bars));
        EXPECT_EQ(reanchorMarker(*song, c.bar, c.kind, c.offset, lineOne()), c.want);
    }
}

TEST(MarkerDrag, ReanchorNeedsALayoutAndABarOfTheLine) {
    // Bar 1 carries a segno too, so its refusal below comes from lying outside bars 4 to 7 and not
    // from a missing mark.
    const SongPtr song = songOf(barsWith(8, {{5, {.segnoMarker = true}}, {1, {.segnoMarker = true}}}));
    MarkLine none = lineOne();
    // Without edges no bar can be found under the mark, so it stays where it is anchored.
    none.lefts.clear();
    EXPECT_FALSE(reanchorMarker(*song, 5, MarkerKind::segno, {210, 0}, none).has_value());
    EXPECT_FALSE(reanchorMarker(*song, 1, MarkerKind::segno, {210, 0}, lineOne()).has_value());
    EXPECT_FALSE(reanchorMarker(*song, 50, MarkerKind::segno, {210, 0}, lineOne()).has_value());
}

TEST(MarkerDrag, ClampedToTheLineAndThePage) {
    const SongPtr song = songOf(barsWith(8, {{5, {.segnoMarker = true}}}));
    struct Case {
        const char* name;
        Offset in, want;
    };
    // Base 204; the glyph's left stays within [0, 800 - 20]; its offset within [-300 + 10, 20 + 17 + 82 - 4].
    const Case cases[] = {
        {"inside", {10, 10}, {10, 10}},
        {"far right", {2000, 0}, {780 - 204, 0}},
        {"far left", {-2000, 0}, {-204, 0}},
        {"far up: the page's top", {0, -1000}, {0, -290}},
        {"far down: 14 above a default bar row's bottom", {0, 1000}, {0, 115}},
    };
    // The x limits apply to base plus offset, hence 780 - 204 = 576 and -204, and they are the
    // line's ends and not the bar's, so a mark can still be dragged onto another bar. The y limits
    // apply to the offset directly: -300 + 10 = -290 and 20 + 17 + 82 - 4 = 115.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clampMarkerOffset(*song, 5, MarkerKind::segno, c.in, lineOne(), kBarHeight), c.want);
    }
}

TEST(MarkerDrag, JumpTextsMoveFreelyAndStay) {
    const SongPtr song = songOf(
        barsWith(8, {{5, {.jumpInstruction = JumpInstruction::dc, .jumpInstructionOffset = Offset{3, 4}}}}));
    const MarkerDragStep step =
        markerDragStep(*song, 5, MarkerKind::daCapo, {5000, -900}, lineOne(), kBarHeight);
    ASSERT_TRUE(step.song);
    // The drag is added to the stored offset: 3 + 5000 and 4 - 900. The result lies far outside
    // the line and the page, which shows that neither the clamp nor the re-anchoring touches jump
    // texts.
    EXPECT_EQ(step.song->bars[5]->jumpInstructionOffset, (Offset{5003, -896}));
    EXPECT_FALSE(step.movedTo.has_value());
}

TEST(MarkerDrag, OtherKindsAndBarsOutsideTheSongDoNothing) {
    const SongPtr song = songOf(barsWith(8, {{5, {.segnoMarker = true}}}));
    // Bar 5 is on the line, so here it is the kind alone that yields no song. The next two try one
    // past the last bar and a negative index.
    EXPECT_FALSE(markerDragStep(*song, 5, MarkerKind::wdhEnd, {10, 0}, lineOne(), kBarHeight).song);
    EXPECT_FALSE(markerDragStep(*song, 8, MarkerKind::segno, {10, 0}, lineOne(), kBarHeight).song);
    EXPECT_FALSE(markerDragStep(*song, -1, MarkerKind::segno, {10, 0}, lineOne(), kBarHeight).song);
}

TEST(SectionLabelPlace, DefaultOffsets) {
    // The first flag moves the label 10 to the right, 14 against 4, and the rows with the second
    // flag set lie another 26 on, at 30 and 40. On screen y is 16 beyond the fourth argument: 20
    // gives -36 and 36 gives -52. In print 36 gives -21.
    EXPECT_EQ(sectionLabelDefaultOffset(true, false, false, 20), (Offset{14, -36}));
    EXPECT_EQ(sectionLabelDefaultOffset(false, false, false, 20), (Offset{4, -36}));
    EXPECT_EQ(sectionLabelDefaultOffset(false, true, false, 36), (Offset{30, -52}));
    EXPECT_EQ(sectionLabelDefaultOffset(true, true, true, 36), (Offset{40, -21}));
    // In print the label stands above the room the line's chord names rise into.
    EXPECT_EQ(sectionLabelDefaultOffset(true, false, true, 36, 18.5), (Offset{14, -39.5}));
}

TEST(SectionLabelDrag, StepTable) {
    // Line 1: bars 4..7 with edges 0, 200, 400, 600, 800; above row 20 (bar row top 37).
    const QList<double> edges{0, 200, 400, 600, 800};
    struct Case {
        const char* name;
        QList<std::pair<int, Bar::Changes>> bars;
        int bar;
        QPointF delta;
        int labelledBar;
        Offset offset;
    };
    // Bar 5 starts at 200, so the label starts at x 204; dragged by 250 it is at 454, which is 54
    // into bar 6. Far right its left edge stops at 760, over bar 7 and 160 into it. The offset's y
    // counts from the bar row's top, 37 below the line's top: 12 above the line is -37 - 12 = -49,
    // and the lowest place is 82 - 16.5 = 65.5.
    const Case cases[] = {
        {"within its bar",
         {{5, {.sectionLabel = QStringLiteral("A"), .sectionLabelOffset = Offset{4, -36}}}},
         5,
         {20, 5},
         5,
         {24, -31}},
        {"onto an unlabelled bar",
         {{5, {.sectionLabel = QStringLiteral("A"), .sectionLabelOffset = Offset{4, -36}}}},
         5,
         {250, 0},
         6,
         {54, -36}},
        {"onto a labelled bar it stays at the dragged place",
         {{5, {.sectionLabel = QStringLiteral("A"), .sectionLabelOffset = Offset{4, -36}}},
          {6, {.sectionLabel = QStringLiteral("B")}}},
         5,
         {250, 0},
         5,
         {254, -36}},
        {"far right: its right edge at the line's end",
         {{5, {.sectionLabel = QStringLiteral("A"), .sectionLabelOffset = Offset{4, -36}}}},
         5,
         {5000, 0},
         7,
         {800 - 40 - 600, -36}},
        {"far up: 12 above the line's top",
         {{5, {.sectionLabel = QStringLiteral("A"), .sectionLabelOffset = Offset{4, -36}}}},
         5,
         {0, -500},
         5,
         {4, -49}},
        {"far down: 16.5 above a default bar row's bottom",
         {{5, {.sectionLabel = QStringLiteral("A"), .sectionLabelOffset = Offset{4, -36}}}},
         5,
         {0, 500},
         5,
         {4, 65.5}},
        {"no stored offset starts from the default",
         {{5, {.sectionLabel = QStringLiteral("A")}}},
         5,
         {1, 1},
         5,
         {5, -35}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SongPtr song = songOf(barsWith(8, c.bars));
        // After the edges come the line's first bar and its bar count, both 4, then the above row
        // and the bar height. 40 is the label's width, which the right limit takes off, and the
        // last value is the start for a label without a stored offset.
        const SectionDragStep step =
            sectionDragStep(*song, c.bar, c.delta, edges, 4, 4, 20, kBarHeight, 40, Offset{4, -36});
        ASSERT_TRUE(step.song);
        const Bar& labelled = *step.song->bars[c.labelledBar];
        EXPECT_EQ(labelled.sectionLabel, QStringLiteral("A"));
        EXPECT_EQ(labelled.sectionLabelOffset, c.offset);
        // movedTo is set only when the label changes bars. A drag within the bar, or one blocked
        // by another label, still returns a song with the new offset.
        EXPECT_EQ(step.movedTo.has_value(), c.labelledBar != c.bar);
        // A label that moves must leave neither its text nor its offset behind on the old bar.
        if (c.labelledBar != c.bar) {
            EXPECT_FALSE(step.song->bars[c.bar]->sectionLabel.has_value());
            EXPECT_FALSE(step.song->bars[c.bar]->sectionLabelOffset.has_value());
        }
    }
}

TEST(SectionLabelDrag, NothingWithoutALabelEdgesOrBar) {
    const SongPtr song = songOf(barsWith(8, {{5, {.sectionLabel = QStringLiteral("A")}}}));
    const QList<double> edges{0, 200, 400, 600, 800};
    // Each call fails for one reason: bar 4 has no label, a single edge encloses no bar, and bar 9
    // is past the song's end. All three return no song.
    EXPECT_FALSE(sectionDragStep(*song, 4, {1, 1}, edges, 4, 4, 20, kBarHeight, 40, {}).song);
    EXPECT_FALSE(sectionDragStep(*song, 5, {1, 1}, {0}, 4, 4, 20, kBarHeight, 40, {}).song);
    EXPECT_FALSE(sectionDragStep(*song, 9, {1, 1}, edges, 4, 4, 20, kBarHeight, 40, {}).song);
}

TEST(SectionLabelEdit, OnlyAChangedTextCommits) {
    const SongPtr song = songOf(barsWith(4, {{1, {.sectionLabel = QStringLiteral("A")}}}));
    // Submitting the text already stored returns no song, so leaving the field without a change
    // adds no undo entry.
    const EditOutcome same = submitSectionLabel(*song, 1, QStringLiteral("A"));
    EXPECT_FALSE(same.song);
    const EditOutcome changed = submitSectionLabel(*song, 1, QStringLiteral("Chorus"));
    ASSERT_TRUE(changed.song);
    EXPECT_TRUE(changed.pushUndo);
    EXPECT_EQ(changed.song->bars[1]->sectionLabel, QStringLiteral("Chorus"));
    // The song has four bars, so bar 7 does not exist and the new text is dropped.
    EXPECT_FALSE(submitSectionLabel(*song, 7, QStringLiteral("B")).song);
}
