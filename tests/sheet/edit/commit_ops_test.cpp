// One bar edited in its bar view: the "%" repeat, the product-word celebration, the chord
// selection after removed blocks, and the one undo entry of a chord length drag.
#include "sheet/edit/commit_ops.h"

#include "edit_fixtures.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// Builds a bar whose chords differ from the song's, hands it with its index to updateBar or
// commitMultiBarChange, and checks the outcome they return. Those functions take the song as
// const; the song in the document, the selection and the undo stack change when
// EditDocument::apply installs the outcome. Some tests therefore read the outcome directly, and
// others apply it first. The bar is a copy of the song's bar with its chord list replaced, so its
// other fields reach updateBar as they were.
BarPtr withChords(const BarPtr& bar, QList<ChordBar> chords) {
    return bar->copyWith({.chordBars = chords});
}

SongPtr songWithChords() {
    QList<BarPtr> bars = emptyBars(4);
    bars[0] = Bar::make({.chordBars = {chordAt("C", 0, 4)}});
    bars[1] = Bar::make({.chordBars = {chordAt("F", 0, 2), chordAt("G", 2, 2)}});
    return songWith(bars);
}

} // namespace

TEST(UpdateBar, PercentMakesAOneBarRepeat) {
    EditDocument doc(songWithChords());
    // Both blocks of bar 1 are selected beside one of bar 0, so the edit must drop the references
    // into the emptied bar and keep {0, 0}.
    doc.selection().chords = {{1, 0}, {1, 1}, {0, 0}};
    doc.selection().anchor = ChordRef{1, 1};
    const EditOutcome o = updateBar(*doc.song(), 1, withChords(doc.song()->bars[1], {chordAt(" % ", 0, 4)}));
    ASSERT_TRUE(doc.apply(o));
    const Bar& bar = *doc.song()->bars[1];
    EXPECT_TRUE(bar.repeatPrevBar);
    EXPECT_TRUE(bar.chordBars.isEmpty());
    EXPECT_EQ(doc.selection().chords, (QList<ChordRef>{{0, 0}}));
    EXPECT_FALSE(doc.selection().anchor.has_value());
    EXPECT_EQ(doc.currentBar(), 1);
    EXPECT_EQ(doc.undoStack().size(), 1);
}

TEST(UpdateBar, PercentInTheFirstBarIsRefused) {
    EditDocument doc(songWithChords());
    const SongPtr before = doc.song();
    // Bar 0 has no bar before it that a repeat could show.
    const EditOutcome o = updateBar(*before, 0, withChords(before->bars[0], {chordAt("%", 0, 4)}));
    ASSERT_TRUE(o.refusal.has_value());
    EXPECT_EQ(o.refusal->messageId, QStringLiteral("labelForBarRepeatBlock"));
    EXPECT_EQ(o.refusal->args, QStringList{QStringLiteral("firstBar")});
    EXPECT_FALSE(doc.apply(o));
    EXPECT_EQ(doc.song(), before);
    EXPECT_FALSE(doc.canUndo());
}

TEST(UpdateBar, ChordTypedIntoARepeatEndsIt) {
    QList<BarPtr> bars = songWithChords()->bars;
    bars[2] = Bar::make({.repeatPrevBar = true});
    const SongPtr song = songWith(bars);
    // The typed bar is a copy of bar 2 and still carries repeatPrevBar = true, so updateBar itself
    // has to clear the flag when chords arrive.
    const EditOutcome o = updateBar(*song, 2, withChords(song->bars[2], {chordAt("Dm", 0, 4)}));
    EXPECT_FALSE(o.song->bars[2]->repeatPrevBar);
}

TEST(UpdateBar, ProductWordCelebratesOncePerBar) {
    const SongPtr song = songWithChords();
    // The block at beat 2 keeps its start but changes its text from "G", which is enough to make
    // it new.
    const BarPtr typed = withChords(song->bars[1], {chordAt("F", 0, 2), chordAt("Corvantis", 2, 2)});
    const EditOutcome first = updateBar(*song, 1, typed);
    ASSERT_NE(first.effect<CelebrateProductWord>(), nullptr);
    EXPECT_EQ(first.effect<CelebrateProductWord>()->bar, 1);
    // The bar already celebrated: nothing until a chord field of the bar opens again.
    EXPECT_EQ(updateBar(*song, 1, typed, {.celebratedBars = {1}}).effect<CelebrateProductWord>(), nullptr);
    // The same block edited again (text and start unchanged) is not new.
    const SongPtr after = first.song;
    EXPECT_EQ(updateBar(*after, 1, withChords(after->bars[1], after->bars[1]->chordBars))
                  .effect<CelebrateProductWord>(),
              nullptr);
}

TEST(UpdateBar, RemovedLastBlockTrimsTheChordSelection) {
    EditDocument doc(songWithChords());
    doc.selection().chords = {{1, 1}, {0, 0}};
    doc.selection().anchor = ChordRef{1, 1};
    doc.apply(updateBar(*doc.song(), 1, withChords(doc.song()->bars[1], {chordAt("F", 0, 4)})));
    EXPECT_EQ(doc.selection().chords, (QList<ChordRef>{{0, 0}}));
    // The selected reference {1, 1} is dropped, but the anchor moves back to the last block left,
    // index 0.
    EXPECT_EQ(doc.selection().anchor, (ChordRef{1, 0}));

    doc.selection().anchor = ChordRef{1, 0};
    // With no block left in the bar there is nothing to move back to, so the anchor is cleared.
    doc.apply(updateBar(*doc.song(), 1, withChords(doc.song()->bars[1], {})));
    EXPECT_FALSE(doc.selection().anchor.has_value());
}

TEST(UpdateBar, ChordLengthDragIsOneUndoStep) {
    EditDocument doc(songWithChords());
    const SongPtr start = doc.song();
    doc.pushUndo(); // the drag's start
    for (double length : {2.5, 3.0, 3.5}) {
        // chordResizing keeps these three steps from pushing, so undo returns past them to the
        // two-beat F.
        doc.apply(updateBar(*doc.song(), 1, withChords(doc.song()->bars[1], {chordAt("F", 0, length)}),
                            {.chordResizing = true}));
    }
    EXPECT_EQ(doc.undoStack().size(), 1);
    EXPECT_EQ(doc.song()->bars[1]->chordBars.first().lengthBeats, 3.5);
    doc.undo();
    EXPECT_EQ(doc.song(), start);
}

TEST(UpdateBar, InvalidBarDoesNothing) {
    const SongPtr song = songWithChords();
    // One below the range, the first index past the four bars, and one far outside.
    for (int bar : {-1, 4, 99}) {
        const EditOutcome o = updateBar(*song, bar, Bar::make());
        EXPECT_FALSE(o.changesSong()) << bar;
        EXPECT_FALSE(o.refusal.has_value()) << bar;
    }
}

TEST(CommitMultiBarChange, TrimsOnlyTheFocusBar) {
    EditDocument doc(songWithChords());
    doc.selection().chords = {{0, 0}, {1, 1}};
    doc.selection().anchor = ChordRef{0, 0};
    QList<BarPtr> bars = doc.song()->bars;
    bars[0] = withChords(bars[0], {});
    bars[1] = withChords(bars[1], {chordAt("F", 0, 4)});
    doc.apply(commitMultiBarChange(*doc.song(), bars, 0));
    // Bar 1 also shrank to one block, yet {1, 1} stays, because the focus bar is 0.
    EXPECT_EQ(doc.selection().chords, (QList<ChordRef>{{1, 1}}));
    EXPECT_FALSE(doc.selection().anchor.has_value());
}
