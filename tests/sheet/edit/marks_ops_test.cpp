// Barlines, repeats, jumps, segno, coda, fine, "N.C." and section labels: placed with the marker
// tool, toggled on the selection, deleted with the volta pairs they close.
#include "sheet/edit/marks_ops.h"

#include "edit_fixtures.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// Checks operations that compute an EditOutcome from a song, either directly by its song, refusal
// or effects, or through EditDocument::apply where the selection and undo stack matter. Marks are
// placed at a given bar, put on the selected bars, or removed. A repeat start is stored on the end
// barline of the bar before it, or as leadingRepeat on bar 0, so the index asked for and the bar
// changed can differ. This helper sets the one end barline such a test starts from.
SongPtr songWithBarline(int bar, Barline line, int count = 8) {
    QList<BarPtr> bars = emptyBars(count);
    bars[bar] = bars[bar]->copyWith({.endBarline = line});
    return songWith(bars);
}

} // namespace

TEST(MarksOps, PlacingBarlineMarks) {
    using B = Barline;
    // The two halves of a repeat barline toggle separately: a start added to a repeat end gives
    // repeatBoth, and the same start again leaves the repeat end. Double and final barlines share
    // no such halves with a repeat, so they replace it or are replaced by it.
    const struct {
        const char* name;
        MarkerKind kind;
        int placedAt;
        B before;       // end barline of the changed bar
        int changedBar; // the bar whose end barline holds the mark
        B after;
    } rows[] = {
        {"repeat start after a repeat end", MarkerKind::wdhStart, 5, B::repeatEnd, 4, B::repeatBoth},
        {"repeat start again gives the repeat end back", MarkerKind::wdhStart, 5, B::repeatBoth, 4,
         B::repeatEnd},
        {"repeat start replaces a final barline", MarkerKind::wdhStart, 5, B::finalDouble, 4, B::repeatStart},
        {"repeat start removed", MarkerKind::wdhStart, 5, B::repeatStart, 4, B::normal},
        {"repeat end on a repeat start", MarkerKind::wdhEnd, 3, B::repeatStart, 3, B::repeatBoth},
        {"repeat end again", MarkerKind::wdhEnd, 3, B::repeatBoth, 3, B::repeatStart},
        {"repeat end removed", MarkerKind::wdhEnd, 3, B::repeatEnd, 3, B::normal},
        {"double replaces a repeat end", MarkerKind::strichDouble, 3, B::repeatEnd, 3, B::doubleBarline},
        {"double again", MarkerKind::strichDouble, 3, B::doubleBarline, 3, B::normal},
        {"final", MarkerKind::strichFinal, 3, B::finalThin, 3, B::finalDouble},
    };
    for (const auto& row : rows) {
        EditDocument doc(songWithBarline(row.changedBar, row.before));
        // Selected so that the check after the placement can show that placing a marker clears the
        // bar selection.
        doc.selection().bars = {1};
        const EditOutcome o = placeMarkerAt(*doc.song(), row.placedAt, row.kind);
        doc.apply(o);
        EXPECT_EQ(doc.song()->bars[row.changedBar]->endBarline, row.after) << row.name;
        ASSERT_NE(o.effect<MarkerPlaced>(), nullptr) << row.name;
        // The effect names the bar that holds the barline, not the one asked for: a repeat start
        // placed at bar 5 reports bar 4.
        EXPECT_EQ(o.effect<MarkerPlaced>()->bar, row.changedBar) << row.name;
        // The stepper opens when placing wdhEnd leaves a repeat end on the bar. Toggling it off
        // does not open it, as when repeatBoth goes back to repeatStart.
        const bool stepper =
            row.kind == MarkerKind::wdhEnd && (row.after == B::repeatEnd || row.after == B::repeatBoth);
        EXPECT_EQ(o.effect<MarkerPlaced>()->openRepeatStepper, stepper) << row.name;
        EXPECT_TRUE(doc.selection().bars.isEmpty()) << row.name;
        EXPECT_EQ(doc.undoStack().size(), 1) << row.name;
    }
    // At the first bar a repeat start is the bar's leading repeat.
    const EditOutcome first = placeMarkerAt(*emptySong(2), 0, MarkerKind::wdhStart);
    // Bar 0 has no earlier bar whose end barline could hold the repeat start.
    EXPECT_TRUE(first.song->bars[0]->leadingRepeat);
}

TEST(MarksOps, NoChordAndJumps) {
    // With three beats in the bar, the block made for an empty bar must be three beats long, not
    // four.
    const SongPtr empty = emptySong(2, {.timeSigNumerator = 3});
    const EditOutcome filled = placeMarkerAt(*empty, 1, MarkerKind::noChord);
    EXPECT_EQ(filled.song->bars[1]->chordBars, (QList<ChordBar>{chordAt("N.C.", 0, 3)}));
    // Placing the mark on a bar that already holds it takes the block away again.
    EXPECT_TRUE(placeMarkerAt(*filled.song, 1, MarkerKind::noChord).song->bars[1]->chordBars.isEmpty());

    EditDocument doc(songWithBar(2, 1, {.chordBars = {chordAt("C", 0, 2), chordAt("F", 2, 2)}}));
    doc.apply(placeMarkerAt(*doc.song(), 1, MarkerKind::noChord));
    // In a bar with chords the two blocks keep their starts and lengths; their text is what
    // changes.
    EXPECT_EQ(spans(doc.song()->bars[1]->chordBars), (QList<std::pair<double, double>>{{0, 2}, {2, 2}}));
    EXPECT_TRUE(doc.song()->bars[1]->chordBars[1].isNoChord());
    EXPECT_EQ(doc.selection().chords, (QList<ChordRef>{{1, 0}})); // the bar's first slot

    const SongPtr withDc = songWithBar(3, 2, {.jumpInstruction = JumpInstruction::dc});
    // A different jump replaces the one on the bar, whereas the same jump, in the next check,
    // removes it.
    EXPECT_EQ(placeMarkerAt(*withDc, 2, MarkerKind::dalSegnoFine).song->bars[2]->jumpInstruction,
              JumpInstruction::dsAlFine);
    EXPECT_FALSE(placeMarkerAt(*withDc, 2, MarkerKind::daCapo).song->bars[2]->jumpInstruction.has_value());
    EXPECT_FALSE(placeMarkerAt(*withDc, 2, MarkerKind::timeSig).changesSong());
    // The song has bars 0 to 2, so index 3 is out of range and gives no change.
    EXPECT_FALSE(placeMarkerAt(*withDc, 3, MarkerKind::segno).changesSong());
}

TEST(MarksOps, SelectionOperationsTargetFirstOrLastBar) {
    const SongPtr song = emptySong(6);
    // Out of order on purpose: the first bar is the lowest index, 2, and the last is the highest,
    // 4. Going by list position would put the segno on bar 4 and the jump on bar 3.
    const Selection s = barsSelected({4, 2, 3});
    EXPECT_TRUE(applyMarkerToggleToSelection(*song, s, BarMarker::segno).song->bars[2]->segnoMarker);
    EXPECT_TRUE(applyMarkerToggleToSelection(*song, s, BarMarker::fine).song->bars[2]->fineMarker);
    EXPECT_EQ(applyJumpToSelection(*song, s, JumpInstruction::ds).song->bars[4]->jumpInstruction,
              JumpInstruction::ds);
    const SongPtr withSegno = songWithBar(6, 2, {.segnoMarker = true, .segnoOffset = Offset{3, 4}});
    const BarPtr toggled = applyMarkerToggleToSelection(*withSegno, s, BarMarker::segno).song->bars[2];
    EXPECT_FALSE(toggled->segnoMarker);
    // The offset goes with the mark, so a segno set later on this bar does not take over the old
    // position.
    EXPECT_FALSE(toggled->segnoOffset.has_value());

    for (const EditOutcome& o :
         {applyMarkerToggleToSelection(*song, {}, BarMarker::coda),
          applyJumpToSelection(*song, {}, JumpInstruction::dc), applyRepeatStartToSelection(*song, {}),
          applyRepeatBothToSelection(*song, {}),
          applyEndBarlineToSelection(*song, {}, Barline::doubleBarline)}) {
        ASSERT_TRUE(o.refusal.has_value());
        EXPECT_EQ(o.refusal->messageId, QStringLiteral("toolNeedsSelection"));
    }
    // One bar is refused with a message of its own, distinct from the one for an empty selection.
    const EditOutcome single = applyRepeatBothToSelection(*song, barsSelected({3}));
    ASSERT_TRUE(single.refusal.has_value());
    EXPECT_EQ(single.refusal->messageId, QStringLiteral("repeatBothNeedsTwoBars"));
    EXPECT_EQ(single.refusal->durationMs, 2000);
}

TEST(MarksOps, RepeatAroundASelectionIsOneStepAndOnlyAdds) {
    EditDocument doc(emptySong(6));
    doc.selection().bars = {0, 1, 2, 3};
    doc.apply(applyRepeatBothToSelection(*doc.song(), doc.selection()));
    // The selection starts at bar 0, so its repeat start is the leading repeat, and the repeat end
    // goes on bar 3.
    EXPECT_TRUE(doc.song()->bars[0]->leadingRepeat);
    EXPECT_EQ(doc.song()->bars[3]->endBarline, Barline::repeatEnd);
    EXPECT_EQ(doc.undoStack().size(), 1);
    // Asked again, the operation finds both marks in place and changes nothing; unlike
    // placeMarkerAt, it does not toggle them off.
    EXPECT_FALSE(applyRepeatBothToSelection(*doc.song(), doc.selection()).changesSong());

    // A repeat start at bar 3 on a bar 2 that ends a repeat gives a repeat both; asked again, nothing.
    const SongPtr song = songWithBarline(2, Barline::repeatEnd);
    // The lowest selected bar, 3, decides the place, so the start goes on the end barline of bar
    // 2. Bar 5 plays no part.
    const EditOutcome start = applyRepeatStartToSelection(*song, barsSelected({3, 5}));
    EXPECT_EQ(start.song->bars[2]->endBarline, Barline::repeatBoth);
    EXPECT_FALSE(applyRepeatStartToSelection(*start.song, barsSelected({3})).changesSong());
}

TEST(MarksOps, EndBarlinesOnTheSelection) {
    QList<BarPtr> bars = emptyBars(4);
    bars[1] = bars[1]->copyWith({.endBarline = Barline::repeatStart});
    EditDocument doc(songWith(bars));
    doc.selection().bars = {1, 2};
    doc.apply(applyEndBarlineToSelection(*doc.song(), doc.selection(), Barline::repeatEnd));
    // The repeat start already on bar 1 is kept and joined with the new repeat end, while bar 2
    // had a normal barline and simply gets the repeat end.
    EXPECT_EQ(doc.song()->bars[1]->endBarline, Barline::repeatBoth);
    EXPECT_EQ(doc.song()->bars[2]->endBarline, Barline::repeatEnd);

    // Every bar already has the final barline: nothing is recorded, redo stays.
    doc.apply(applyEndBarlineToSelection(*doc.song(), doc.selection(), Barline::finalDouble));
    doc.undo();
    doc.apply(applyEndBarlineToSelection(*doc.song(), doc.selection(), Barline::repeatEnd));
    EXPECT_TRUE(doc.canRedo());
    EXPECT_EQ(doc.undoStack().size(), 1);
}

TEST(MarksOps, DeletingBarlinesThatCloseVoltas) {
    // Volta 1 on bars 2-3 (closing in `close1`), volta 2 on 4-5 (double barline).
    const auto song = [](Barline close1) {
        QList<BarPtr> bars = emptyBars(8);
        bars[3] = bars[3]->copyWith({.endBarline = close1});
        bars[5] = bars[5]->copyWith({.endBarline = Barline::doubleBarline});
        return songWith(bars, {.voltaPairs = {VoltaPair::make(2, 3, 4, 5)}});
    };
    // Deleting the barline that closes either volta removes the pair and both closing barlines. If
    // bar 3 holds repeatBoth, its start half stays, since it belongs to the bars after it. Bar 6
    // closes no volta, so the last row leaves everything as it was.
    const struct {
        const char* name;
        Barline close1;
        int deleted;
        Barline bar3, bar5;
        bool pairKept;
    } rows[] = {
        {"the repeat end of volta 1", Barline::repeatEnd, 3, Barline::normal, Barline::normal, false},
        {"the double barline of volta 2", Barline::repeatEnd, 5, Barline::normal, Barline::normal, false},
        {"double barline with repeat both", Barline::repeatBoth, 5, Barline::repeatStart, Barline::normal,
         false},
        {"a barline closing no ending", Barline::repeatEnd, 6, Barline::repeatEnd, Barline::doubleBarline,
         true},
    };
    for (const auto& row : rows) {
        EditDocument doc(song(row.close1));
        // The selection points at the pair, so it must be emptied when the pair goes and kept when
        // the pair stays.
        doc.selection().volta = doc.song()->voltaPairs[0];
        doc.apply(handleBarlineDelete(*doc.song(), row.deleted));
        EXPECT_EQ(doc.song()->bars[3]->endBarline, row.bar3) << row.name;
        EXPECT_EQ(doc.song()->bars[5]->endBarline, row.bar5) << row.name;
        EXPECT_EQ(doc.song()->voltaPairs.size(), row.pairKept ? 1 : 0) << row.name;
        EXPECT_EQ(doc.selection().volta != nullptr, row.pairKept) << row.name;
    }
    // Delete right after a repeat start placed at bar 5: bar 4's repeat both goes as a whole.
    const SongPtr both = songWithBarline(4, Barline::repeatBoth);
    // The index is the bar that holds the barline, 4, not bar 5 where the repeat start was placed.
    const EditOutcome removed = removeMarker(*both, 4, MarkerKind::wdhStart);
    EXPECT_EQ(removed.song->bars[4]->endBarline, Barline::normal);
    EXPECT_NE(removed.effect<LastPlacedMarkerCleared>(), nullptr);
}

TEST(MarksOps, RemovingMarks) {
    QList<BarPtr> bars = emptyBars(3);
    // One bar carries three kinds of mark, so each removal below can show that it takes its own
    // and leaves the ones checked later.
    bars[1] = Bar::make({.chordBars = {chordAt("N.C.", 0, 2), chordAt("C", 2, 2)},
                         .fineMarker = true,
                         .jumpInstruction = JumpInstruction::toCoda,
                         .fineOffset = Offset{1, 1}});
    EditDocument doc(songWith(bars));
    doc.selection().bars = {1, 2};
    doc.apply(removeMarker(*doc.song(), 1, MarkerKind::fine));
    EXPECT_FALSE(doc.song()->bars[1]->fineMarker);
    EXPECT_FALSE(doc.song()->bars[1]->fineOffset.has_value());
    // The bar that lost its mark leaves the selection; bar 2 stays selected.
    EXPECT_EQ(doc.selection().bars, QList<int>{2});
    doc.apply(removeMarker(*doc.song(), 1, MarkerKind::noChord));
    // The N.C. block alone is removed. The C keeps its start at beat 2, so the first two beats
    // stay without a chord.
    EXPECT_EQ(doc.song()->bars[1]->chordBars, (QList<ChordBar>{chordAt("C", 2, 2)}));
    doc.apply(removeMarker(*doc.song(), 1, MarkerKind::daCapo)); // any jump kind removes the jump
    EXPECT_FALSE(doc.song()->bars[1]->jumpInstruction.has_value());
    EXPECT_EQ(doc.undoStack().size(), 3);
}

TEST(MarksOps, RepeatBarlinesOfTheRubberBand) {
    QList<BarPtr> bars = emptyBars(6);
    bars[1] = bars[1]->copyWith({.endBarline = Barline::repeatStart, .repeatCount = 3});
    bars[4] = bars[4]->copyWith({.endBarline = Barline::repeatBoth});
    bars[5] = bars[5]->copyWith({.endBarline = Barline::doubleBarline});
    EditDocument doc(songWith(bars));
    // Neither sorted nor all repeats: bar 5 has a double barline, which the operation must pass
    // over.
    doc.selection().repeatBars = {4, 1, 5};
    doc.apply(deleteSelectedRepeatBars(*doc.song(), doc.selection()));
    EXPECT_EQ(doc.song()->bars[1]->endBarline, Barline::normal);
    // The count is a separate field and outlives the barline it was set for.
    EXPECT_EQ(doc.song()->bars[1]->repeatCount, 3);
    // A repeatBoth goes as a whole here, with no half left behind.
    EXPECT_EQ(doc.song()->bars[4]->endBarline, Barline::normal);
    EXPECT_EQ(doc.song()->bars[5]->endBarline, Barline::doubleBarline);
    EXPECT_TRUE(doc.selection().repeatBars.isEmpty());

    doc.selection().repeatBars = {5};
    // With no repeat barline among the chosen bars, apply reports false and pushes nothing, yet
    // the selection is still emptied.
    EXPECT_FALSE(doc.apply(deleteSelectedRepeatBars(*doc.song(), doc.selection())));
    EXPECT_TRUE(doc.selection().repeatBars.isEmpty());
    EXPECT_EQ(doc.undoStack().size(), 1);
}

TEST(MarksOps, SectionLabels) {
    EditDocument doc(emptySong(3));
    doc.apply(placeSectionLabel(*doc.song(), 1, QStringLiteral("Chorus")));
    EXPECT_EQ(doc.song()->bars[1]->sectionLabel, QStringLiteral("Chorus"));
    doc.apply(setSectionLabelSize(*doc.song(), 1, SectionLabelSize::large));
    EXPECT_EQ(doc.song()->bars[1]->sectionLabelSize, SectionLabelSize::large);
    // Setting the size the label already has is no change, so it would not add an undo step.
    EXPECT_FALSE(setSectionLabelSize(*doc.song(), 1, SectionLabelSize::large).changesSong());
    const EditOutcome removed = handleSectionDelete(*doc.song(), 1);
    EXPECT_EQ(removed.effect<SectionEditingCleared>()->bar, 1);
    doc.apply(removed);
    EXPECT_FALSE(doc.song()->bars[1]->sectionLabel.has_value());
    // Deleting the label leaves the size on the bar.
    EXPECT_EQ(doc.song()->bars[1]->sectionLabelSize, SectionLabelSize::large);
    EXPECT_FALSE(handleSectionDelete(*doc.song(), 1).changesSong());
    // Index 3 is just past the three bars, so nothing is placed.
    EXPECT_FALSE(placeSectionLabel(*doc.song(), 3, QStringLiteral("A")).changesSong());
    // The three entries are the placing, the resize and the delete; the calls that change nothing
    // add none.
    EXPECT_EQ(doc.undoStack().size(), 3);
}
