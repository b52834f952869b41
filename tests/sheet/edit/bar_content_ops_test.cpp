// Whole-bar content: clearing, hiding, display modes, text blocks, the bar clipboard, repeats.
#include "sheet/edit/bar_content_ops.h"

#include "edit_fixtures.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// One chord from beat 0 over four beats, enough for the bar to count as not blank.
BarPtr barWithChord(const char* chord) {
    return Bar::make({.chordBars = {chordAt(chord, 0, 4)}});
}

} // namespace

TEST(BarContentOps, ClearingChordsSelectsTheNextChord) {
    // Two slots, C on beat 0 and D on beat 2, so that the first and the last slot of the bar can
    // be told apart in the expected selection.
    const BarPtr twoChords = Bar::make({.chordBars = {chordAt("C", 0, 2), chordAt("D", 2, 2)}});
    const struct {
        const char* name;
        // Bar index and content for the bars that hold something; the others of the nine stay
        // empty.
        QList<std::pair<int, BarPtr>> withChords;
        std::optional<ChordRef> expected;
    } rows[] = {
        {"the first slot of a later bar",
         {{1, twoChords}, {4, barWithChord("E")}, {7, barWithChord("F")}},
         ChordRef{7, 0}},
        {"the last slot of an earlier bar", {{1, twoChords}, {4, barWithChord("E")}}, ChordRef{1, 1}},
        {"no chord left", {{4, barWithChord("E")}}, std::nullopt},
    };
    for (const auto& row : rows) {
        QList<BarPtr> bars = emptyBars(9);
        for (const auto& [b, bar] : row.withChords)
            bars[b] = bar;
        EditDocument doc(songWith(bars));
        doc.selection().bars = {3, 4, 5};
        // The indices come unsorted on purpose: the result must not depend on the order in which
        // the bars are given.
        doc.apply(clearBars(*doc.song(), {5, 3, 4}));
        EXPECT_TRUE(doc.song()->bars[4]->chordBars.isEmpty()) << row.name;
        EXPECT_TRUE(doc.selection().bars.isEmpty()) << row.name;
        // In the first row clearing bars 3 to 5 removes E, and the search goes forward to bar 7,
        // slot 0. In the second row nothing follows bar 5, so it goes back to bar 1 and takes its
        // last slot, the D at index 1. Without any chord left the anchor is empty.
        EXPECT_EQ(doc.selection().anchor, row.expected) << row.name;
        // The anchor and the chord selection have to agree: one selected chord when there is an
        // anchor, none otherwise.
        EXPECT_EQ(doc.selection().chords.size(), row.expected ? 1 : 0) << row.name;
    }
}

TEST(BarContentOps, HidingAndShowing) {
    QList<BarPtr> bars = emptyBars(6);
    bars[2] = barWithChord("C");
    EditDocument doc(songWith(bars));
    // Bar 2 holds a chord and bar 1 is blank, so one outcome carries both a notice about the
    // refused bar and a changed song with the other bar hidden.
    const EditOutcome o = setBarsHidden(*doc.song(), {1, 2}, true);
    ASSERT_NE(o.effect<ShowNotice>(), nullptr);
    EXPECT_EQ(o.effect<ShowNotice>()->message.messageId, QStringLiteral("hideBarNeedsEmpty"));
    doc.apply(o);
    EXPECT_TRUE(doc.song()->bars[1]->hidden);
    EXPECT_FALSE(doc.song()->bars[2]->hidden);
    EXPECT_EQ(doc.selection().bars, QList<int>{2}); // the bar after the hidden one

    // Only non-blank bars: the notice alone.
    const EditOutcome refusedAll = setBarsHidden(*doc.song(), {2}, true);
    EXPECT_FALSE(refusedAll.changesSong());
    EXPECT_NE(refusedAll.effect<ShowNotice>(), nullptr);
    // Already in the wanted state: nothing.
    EXPECT_FALSE(setBarsHidden(*doc.song(), {1}, true).changesSong());

    // The bus toggle hides a mix and shows bars that are all hidden.
    doc.selection().bars = {1, 4};
    // Bar 1 is hidden and bar 4 is not. Such a mix is hidden as a whole, so bar 4 changes and the
    // selection moves on to bar 5, the first bar behind the last one named.
    doc.apply(toggleSelectedBarsHidden(*doc.song(), doc.selection()));
    EXPECT_TRUE(doc.song()->bars[4]->hidden);
    EXPECT_EQ(doc.selection().bars, QList<int>{5});
    // The toggle moved the selection away, so it is set again. Now both bars are hidden, and the
    // same call shows them.
    doc.selection().bars = {1, 4};
    doc.apply(toggleSelectedBarsHidden(*doc.song(), doc.selection()));
    EXPECT_FALSE(doc.song()->bars[1]->hidden);
    EXPECT_FALSE(doc.song()->bars[4]->hidden);
    EXPECT_FALSE(toggleSelectedBarsHidden(*doc.song(), {}).changesSong());
}

TEST(BarContentOps, ModeActions) {
    using M = BarModus;
    using N = BarShowNotation;
    using S = BarSlashes;
    // Each row names the complete state of the bar after the action. An empty autoNotes means that
    // the bar's own choice must be gone, not that it goes unchecked.
    const struct {
        ChordAction action;
        M modus;
        N notation;
        S slashes;
        std::optional<AutoChordNotesMode> autoNotes;
        bool notesKept;
    } rows[] = {
        {ChordAction::setModeAWithNotes, M::modeA, N::on, S::off, {}, true},
        {ChordAction::setModeAWithoutNotes, M::modeA, N::off, S::off, {}, true},
        {ChordAction::setModeBWithNotes, M::modeB, N::on, S::off, {}, true},
        {ChordAction::setModeBWithoutNotes, M::modeB, N::off, S::off, {}, true},
        {ChordAction::setModeBWithTriad, M::modeB, N::on, S::off, AutoChordNotesMode::triad, true},
        {ChordAction::setModeBWithSlashes, M::modeB, N::off, S::on, {}, true},
        {ChordAction::resetModeToGlobal,
         M::inheritFromGlobal,
         N::inheritFromGlobal,
         S::inheritFromGlobal,
         {},
         false},
    };
    // The bar starts with a manual note and the root mode. No row expects root, so an action that
    // forgot to reset the automatic notes would fail.
    const SongPtr song =
        songWithBar(2, 1, {.notes = {note(0, 1)}, .autoChordNotesMode = AutoChordNotesMode::root});
    for (const auto& row : rows) {
        const EditOutcome o = applyModeAction(*song, {1, 9}, row.action);
        // The reference points into the song held by o, so o has to live as long as b is used.
        const Bar& b = *o.song->bars[1];
        const QString name = enumName(row.action);
        EXPECT_EQ(b.modus, row.modus) << name.toStdString();
        EXPECT_EQ(b.showNotation, row.notation) << name.toStdString();
        EXPECT_EQ(b.slashes, row.slashes) << name.toStdString();
        EXPECT_EQ(b.autoChordNotesMode, row.autoNotes) << name.toStdString();
        // Only the reset to the global mode throws the manual notes away; switching notation off
        // just hides them and leaves them in the bar.
        EXPECT_EQ(b.notes.isEmpty(), !row.notesKept) << name.toStdString();
    }
    // An action that sets no mode is ignored here, and so is a mode action without bars.
    EXPECT_FALSE(applyModeAction(*song, {1}, ChordAction::copy).changesSong());
    EXPECT_FALSE(applyModeAction(*song, {}, ChordAction::setModeAWithNotes).changesSong());
}

TEST(BarContentOps, ChordTextBlocks) {
    QList<BarPtr> bars = emptyBars(3);
    // The second slot has a length but no chord name, which is the case where hiding must not
    // produce a text.
    bars[1] = Bar::make({.chordBars = {chordAt("C", 0, 2), chordAt("", 2, 2)}});
    const SongPtr song = songWith(bars);
    const EditOutcome o =
        hideAndMakeTextblocks(*song, chordRefsForBars(*song, {1}), [](int bar, double beat) {
            // The position encodes its arguments: bar 1 and beat 0 give (100, 0), so the check on
            // the position below shows which bar and beat were passed in.
            return Offset{100.0 * bar, beat};
        });
    const Song& s = *o.song;
    const ChordBar& c = s.bars[1]->chordBars[0];
    EXPECT_TRUE(c.hideInPrintMode);
    // The id links the two sides: the chord stores it in ctId and the text block has it as its own
    // id. A set ctId also marks the chord as already converted, which prevents a second block.
    ASSERT_TRUE(c.ctId.has_value());
    EXPECT_TRUE(s.bars[1]->chordBars[1].hideInPrintMode);
    EXPECT_FALSE(s.bars[1]->chordBars[1].ctId.has_value()); // an empty chord gets no text
    // Both slots are hidden, but just the named chord yields a block.
    ASSERT_EQ(s.freeTexts.size(), 1);
    const FreeTextAnnotation& t = *s.freeTexts[0];
    EXPECT_EQ(t.id, *c.ctId);
    EXPECT_EQ(t.text, QStringLiteral("C"));
    EXPECT_TRUE(t.isChordTextblock);
    EXPECT_EQ(t.linkedBarIdx, 1);
    EXPECT_EQ(t.position, (Offset{100, 0}));

    // A chord that already has its block is skipped; removing the block brings the chord back.
    EXPECT_EQ(hideAndMakeTextblocks(s, {{1, 0}}, {}).song->freeTexts.size(), 1);
    // Undoes the chord's side of the link: it is no longer hidden in print and its ctId is empty,
    // so it could be converted again.
    const SongPtr restored = restoreLinkedChord(o.song, t);
    EXPECT_FALSE(restored->bars[1]->chordBars[0].hideInPrintMode);
    EXPECT_FALSE(restored->bars[1]->chordBars[0].ctId.has_value());
    const FreeTextAnnotation unlinked{.id = QStringLiteral("x")};
    // A text without a link to a chord gives back the song that was passed in.
    EXPECT_EQ(restoreLinkedChord(song, unlinked), song);
}

TEST(BarContentOps, PastingBarsOverTheSelection) {
    QList<BarPtr> bars = emptyBars(11);
    // The target is the last of the eleven bars and carries a repeat end and a segno, so it shows
    // whether pasting replaces these marks.
    bars[10] = Bar::make({.endBarline = Barline::repeatEnd, .leadingRepeat = false, .segnoMarker = true});
    const SongPtr song = songWith(bars);
    // The first clip bar brings content and plain marks, the second a final double barline. Both
    // show that marks are not taken along from the clipboard.
    const QList<BarPtr> clip{
        Bar::make({.chordBars = {chordAt("C", 0, 4)}, .lyrics = QStringLiteral("one")}),
        Bar::make({.chordBars = {chordAt("F", 0, 4)}, .endBarline = Barline::finalDouble}),
        Bar::make({.notes = {note(0, 4)}})};
    EditDocument doc(song);
    doc.selection().bars = {10};
    // A chord selected in bar 2 must not draw the paste there; the selected bar decides, and the
    // chord selection is cleared afterwards.
    doc.selection().chords = {{2, 0}};
    doc.apply(pasteBarsOverwrite(*doc.song(), doc.selection(), clip));
    const Song& s = *doc.song();
    // Three clip bars starting at bar 10 reach bar 12, but the song ends at bar 10. Two bars are
    // therefore appended: 11 + 2 = 13.
    ASSERT_EQ(s.bars.size(), 13);
    EXPECT_EQ(s.bars[10]->lyrics, QStringLiteral("one"));
    EXPECT_EQ(s.bars[10]->endBarline, Barline::repeatEnd); // the target keeps its marks
    EXPECT_TRUE(s.bars[10]->segnoMarker);
    EXPECT_EQ(s.bars[11]->chordBars.first().chord, QStringLiteral("F"));
    EXPECT_EQ(s.bars[11]->endBarline, Barline::normal); // appended copies end normally
    EXPECT_EQ(s.bars[12]->notes.size(), 1);
    EXPECT_EQ(doc.selection().bars, (QList<int>{10, 11, 12}));
    EXPECT_TRUE(doc.selection().chords.isEmpty());
    // Without a selected bar there is no target, and with an empty clipboard there is nothing to
    // paste, so neither call changes the song.
    EXPECT_FALSE(pasteBarsOverwrite(*song, {}, clip).changesSong());
    EXPECT_FALSE(pasteBarsOverwrite(*song, barsSelected({1}), {}).changesSong());
}

TEST(BarContentOps, BarActionsAndTheBarMenu) {
    QList<BarPtr> bars = emptyBars(4);
    bars[1] = barWithChord("C");
    bars[2] = Bar::make({.chordBars = {chordAt("G", 0, 4)}, .notes = {note(0, 1)}});
    const SongPtr song = songWith(bars);
    const Selection sel = barsSelected({2, 1});

    const EditOutcome cut = handleBarAction(*song, sel, ChordAction::cut, {}, {});
    ASSERT_NE(cut.effect<CopyBarsToClipboard>(), nullptr);
    // Bars are compared by pointer, so the clipboard holds the bars as they were before the cut,
    // in song order although the selection names 2 before 1.
    EXPECT_EQ(cut.effect<CopyBarsToClipboard>()->bars, (QList<BarPtr>{bars[1], bars[2]}));
    EXPECT_TRUE(cut.song->bars[1]->chordBars.isEmpty());
    EXPECT_EQ(cut.song->bars.size(), 4); // a menu cut keeps the bars
    EXPECT_FALSE(handleBarAction(*song, sel, ChordAction::copy, {}, {}).changesSong());
    EXPECT_TRUE(
        handleBarAction(*song, sel, ChordAction::clearManualNotes, {}, {}).song->bars[2]->notes.isEmpty());
    EXPECT_FALSE(handleBarAction(*song, {}, ChordAction::delete_, {}, {}).changesSong());

    // As many bars are inserted as are selected: two before bar 1 make 4 + 2 = 6 bars, and the old
    // bar 1 moves to index 3.
    const EditOutcome before = handleBarOp(*song, sel, {.op = BarOp::insertBefore}, {});
    EXPECT_EQ(before.song->bars.size(), 6);
    EXPECT_EQ(before.song->bars[3], bars[1]);
    // With nothing selected the clicked bar is used and one bar is inserted: behind bar 0, so the
    // old bar 1 moves to index 2.
    const EditOutcome after = handleBarOp(*song, {}, {.op = BarOp::insertAfter, .clickedBar = 0}, {});
    EXPECT_EQ(after.song->bars[2], bars[1]);
    // Deleting through the bar menu takes the bars out of the song, unlike the cut above, which
    // just empties them.
    const EditOutcome del = handleBarOp(*song, sel, {.op = BarOp::delete_}, {});
    EXPECT_EQ(del.song->bars, (QList<BarPtr>{bars[0], bars[3]}));
    // A time signature needs input from the user first, so the outcome asks for the dialog and
    // passes on the clicked bar.
    const EditOutcome dialog = handleBarOp(*song, {}, {.op = BarOp::timeSig, .clickedBar = 2}, {});
    EXPECT_EQ(dialog.effect<OpenTimeSigDialog>()->bar, 2);
}

TEST(BarContentOps, OneBarRepeats) {
    QList<BarPtr> bars = emptyBars(3);
    bars[0] = barWithChord("C");
    const SongPtr song = songWith(bars);
    // The first bar has no bar before it to repeat, so the request is refused with a reason.
    const EditOutcome first = toggleBarRepeat(*song, 0);
    ASSERT_TRUE(first.refusal.has_value());
    EXPECT_EQ(first.refusal->args, QStringList{QStringLiteral("firstBar")});
    const EditOutcome on = toggleBarRepeat(*song, 1);
    EXPECT_TRUE(on.song->bars[1]->repeatPrevBar);
    // The second toggle has to start from on.song: operations return a new song, and the original
    // one still has no repeat in bar 1.
    EXPECT_FALSE(toggleBarRepeat(*on.song, 1).song->bars[1]->repeatPrevBar);
    // Index 3 is one past the last of three bars and must be ignored without touching the list.
    EXPECT_FALSE(toggleBarRepeat(*song, 3).changesSong());
}

TEST(BarContentOps, KeyboardClipboardWithBarsSelected) {
    QList<BarPtr> bars = emptyBars(5);
    bars[1] = barWithChord("C");
    bars[3] = barWithChord("G");
    const SongPtr song = songWith(bars);
    // The keyboard cut removes the bars from the song, while the cut of the bar menu above keeps
    // them in place, emptied.
    const EditOutcome cut = clipCutBars(*song, barsSelected({3, 1}));
    EXPECT_EQ(cut.effect<CopyBarsToClipboard>()->bars, (QList<BarPtr>{bars[1], bars[3]}));
    EXPECT_EQ(cut.song->bars, (QList<BarPtr>{bars[0], bars[2], bars[4]})); // the unselected bar between stays
    EXPECT_EQ(clipCopyBars(*song, barsSelected({3})).effect<CopyBarsToClipboard>()->bars,
              QList<BarPtr>{bars[3]});
    // Pasting works on the original song, not on the result of the cut, so the index 0 still
    // refers to the uncut list.
    const EditOutcome pasted = clipPasteBars(*song, barsSelected({0}), {bars[3]});
    EXPECT_EQ(pasted.song->bars[0]->chordBars.first().chord, QStringLiteral("G"));

    // These functions act on selected bars only. With just a chord selected, cutting changes
    // nothing and copying yields no bars for the clipboard.
    Selection chordsOnly;
    chordsOnly.chords = {{1, 0}};
    EXPECT_FALSE(clipCutBars(*song, chordsOnly).changesSong());
    EXPECT_EQ(clipCopyBars(*song, chordsOnly).effect<CopyBarsToClipboard>(), nullptr);
}
