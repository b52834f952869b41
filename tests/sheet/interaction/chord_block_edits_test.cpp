// A bar's chord blocks after one edit in its chord row: added, typed, moved, and both edges dragged
// with what the new edge covers swallowed or trimmed.
#include "sheet/interaction/chord_block_edits.h"

#include "sheet/edit/chord_fixtures.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

TEST(ChordBlockEdits, AddedBlocksAreEmptyAndKeepTheListSorted) {
    const QList<ChordBar> out = withAddedChord(parseChords("C@0+1 G@3+1"), 1, 2);
    EXPECT_EQ(chordsText(out), "C@0+1 @1+2 G@3+1");
    EXPECT_EQ(out[1], (ChordBar{.startBeat = 1, .lengthBeats = 2}));
}

TEST(ChordBlockEdits, TypingSetsTheTextAndAnEmptyTextRemovesTheBlock) {
    QList<ChordBar> blocks = parseChords("C@0+2 G@2+2");
    blocks[1].preExtension = 0.125;
    blocks[1].hideInPrintMode = true;
    const QList<ChordBar> typed = withChordText(blocks, 1, QStringLiteral("C7"));
    EXPECT_EQ(chordsText(typed), "C@0+2 C7@2+2");
    EXPECT_EQ(typed[1].preExtension, 0.125); // only the text changes
    EXPECT_TRUE(typed[1].hideInPrintMode);
    EXPECT_EQ(chordsText(withChordText(blocks, 0, QString())), "G@2+2");
    EXPECT_EQ(withChordText(blocks, 5, QStringLiteral("D")), blocks);
}

TEST(ChordBlockEdits, AMovedBlockKeepsItsLengthAndTheListIsSortedAgain) {
    EXPECT_EQ(chordsText(withMovedChord(parseChords("C@0+1 G@2+1"), 0, 3)), "G@2+1 C@3+1");
}

TEST(ChordBlockEdits, TheRightEdgeTrimsOrSwallowsWhatItCoversAndRestoresFromTheSnapshot) {
    // The snapshot of the drag: blocks at 0, 1 and 2, one beat each.
    const QList<ChordBar> snapshot = parseChords("A@0+1 B@1+1 C@2+1");
    struct Case {
        int index;
        double length;
        const char* expected;
    };
    for (const Case c :
         {Case{0, 1.5, "A@0+1.5 B@1.5+0.5 C@2+1"}, Case{0, 2, "A@0+2 C@2+1"},
          Case{0, 1, "A@0+1 B@1+1 C@2+1"}, // back in the same drag: B returns unchanged
          Case{0, 2.5, "A@0+2.5 C@2.5+0.5"}, Case{2, 2, "A@0+1 B@1+1 C@2+2"}, Case{1, 3, "A@0+1 B@1+3"}}) {
        const auto result = resizedRight(snapshot, c.index, c.length, 4);
        ASSERT_TRUE(result && std::holds_alternative<QList<ChordBar>>(*result)) << c.expected;
        EXPECT_EQ(chordsText(std::get<QList<ChordBar>>(*result)), c.expected);
    }
    // Ending exactly at the barline stays in the bar; any more goes to the page.
    EXPECT_TRUE(std::holds_alternative<QList<ChordBar>>(*resizedRight(snapshot, 2, 2.00005, 4)));
    EXPECT_EQ(std::get<CrossBarResize>(*resizedRight(snapshot, 2, 2.001, 4)), (CrossBarResize{2, 2.001}));
    EXPECT_EQ(resizedRight(snapshot, 3, 1, 4), std::nullopt);
}

TEST(ChordBlockEdits, TheLeftEdgeDropsWhatItCoversAndTrimsWhatReachesIntoIt) {
    const QList<ChordBar> blocks = parseChords("A@0+1 B@0.5+0.5 C@2+2");
    // Block 2 pulled to 0.5: B (starting at 0.5) goes, A ends at 0.5.
    EXPECT_EQ(chordsText(*resizedLeft(blocks, 2, 0.5, 3.5)), "A@0+0.5 C@0.5+3.5");
    // Pulled to 1.5: nothing reaches into it.
    EXPECT_EQ(chordsText(*resizedLeft(blocks, 2, 1.5, 2.5)), "A@0+1 B@0.5+0.5 C@1.5+2.5");
    EXPECT_EQ(chordsText(*resizedLeft(parseChords("A@0+2 B@2+2"), 1, 1, 3)), "A@0+1 B@1+3");
    EXPECT_EQ(resizedLeft(blocks, -1, 0, 1), std::nullopt);
}
