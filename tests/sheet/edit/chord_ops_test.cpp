// Chord slots as slots: "N.C." over the selection, the chord clipboard, deleting with the slot
// selected afterwards, the scissors, the chord menu and the Tab walk.
#include "sheet/edit/chord_ops.h"

#include "bar_mutation_page_log.h"
#include "chord_fixtures.h"
#include "model/multi_rest.h"
#include "sheet/edit/bar_mutation_dispatcher.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// The anchor is the last reference given, so the order of the list matters to tests that look at
// the anchor. An empty list leaves the anchor unset.
Selection chordsSelected(QList<ChordRef> refs) {
    Selection s;
    s.chords = refs;
    if (!refs.isEmpty()) s.anchor = refs.last();
    return s;
}

// Applies an outcome to a document holding `song` with `selection`.
struct Applied {
    SongPtr song;
    Selection selection;
    // The document is new for each call, so this counts what the one outcome pushed and nothing
    // from earlier edits.
    int undoEntries = 0;
};
// The selection is set on the document before the outcome is applied. What comes back therefore
// shows whether the outcome replaced that selection or left it alone.
Applied applied(const SongPtr& song, const Selection& selection, const EditOutcome& outcome) {
    EditDocument doc(song);
    doc.selection() = selection;
    doc.apply(outcome);
    return {doc.song(), doc.selection(), static_cast<int>(doc.undoStack().size())};
}

} // namespace

// Song and expectation use the text form of chord_fixtures.h. The selection is built when the case
// is registered, so it is made of plain indices and may name bars the song does not have.
struct NoChordCase {
    const char* name;
    const char* song;
    Selection selection;
    const char* expected; // nullptr: nothing changes and no undo entry
};

class NoChordToggle : public testing::TestWithParam<NoChordCase> {};

TEST_P(NoChordToggle, SwitchesTheSelection) {
    const NoChordCase& c = GetParam();
    const SongPtr song = chordSong(QString::fromUtf8(c.song));
    const Applied after = applied(song, c.selection, applyNoChordToSelection(*song, c.selection));
    if (!c.expected) {
        // Compares the pointers, not the contents: an outcome without a change has to leave the
        // very same song object in the document, not an equal copy.
        EXPECT_EQ(after.song, song);
        EXPECT_EQ(after.undoEntries, 0);
        return;
    }
    EXPECT_EQ(chordsText(*after.song), QString::fromUtf8(c.expected));
    EXPECT_EQ(after.undoEntries, 1);
}

// The switch works slot by slot. For the selected bar "C@0+2 N.C.@2+2" the C turns into N.C. and
// the existing N.C. is removed, which leaves "N.C.@0+2". The lower-case "n.c." is treated as an
// ordinary chord text and so is replaced, not removed.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoChordToggle,
    testing::Values(
        NoChordCase{"SelectedSlotsBecomeNoChord", "C@0+2 G@2+2 | F@0+4", chordsSelected({{0, 1}, {1, 0}}),
                    "C@0+2 N.C.@2+2 | N.C.@0+4"},
        NoChordCase{"SelectedNoChordSlotGoes", "C@0+2 N.C.@2+2 | -", chordsSelected({{0, 1}}), "C@0+2 | -"},
        NoChordCase{"SmallLettersCountAsAChord", "n.c.@0+4 | -", chordsSelected({{0, 0}}), "N.C.@0+4 | -"},
        NoChordCase{"EmptyBarIsFilled", "- | C@0+4", barsSelected({0}), "N.C.@0+4 | C@0+4"},
        NoChordCase{"WholeBarToggles", "C@0+2 N.C.@2+2 | -", barsSelected({0}), "N.C.@0+2 | -"},
        NoChordCase{"ChordSelectionWinsOverBars", "C@0+2 G@2+2 | F@0+4",
                    [] {
                        // Slot {0, 0} and bar 1 are selected together. Slots take precedence, so F
                        // in bar 1 has to stay as it is.
                        Selection s = chordsSelected({{0, 0}});
                        s.bars = {1};
                        return s;
                    }(),
                    "N.C.@0+2 G@2+2 | F@0+4"},
        NoChordCase{"BarsOutsideTheSongChangeNothing", "C@0+4", barsSelected({5}), nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NoChordToggle, TwiceOnABarLeavesItWithoutChords) {
    SongPtr song = chordSong("C@0+2 G@2+2 | -");
    // The first pass turns C and G into N.C. and fills the empty bar 1 with N.C. over its four
    // beats. The second pass finds nothing but N.C. slots and removes them, so both bars end
    // empty, including the one that held chords at the start.
    for (int i = 0; i < 2; ++i)
        song = applyNoChordToSelection(*song, barsSelected({0, 1})).song;
    EXPECT_EQ(chordsText(*song), QStringLiteral("- | -"));
}

TEST(NoChordToggle, FillsAShortBarToItsOwnLength) {
    // Beats are quarter notes: a 6/8 bar holds 6 * 4 / 8 = 3 of them, so the filled slot is three
    // beats long and not the four of the bar before it.
    const SongPtr song = withBar(chordSong("- | -"), 1, {.timeSigDenominator = 8, .timeSigNumerator = 6});
    EXPECT_EQ(chordsText(*applyNoChordToSelection(*song, barsSelected({1})).song),
              QStringLiteral("- | N.C.@0+3"));
}

// A refusal is an outcome that carries a message instead of a song. The message id, style and
// duration are all part of what is expected here.
TEST(NoChordToggle, WithoutSelectionAsksForOne) {
    const EditOutcome o = applyNoChordToSelection(*chordSong("C@0+4"), Selection{});
    ASSERT_TRUE(o.refusal.has_value());
    EXPECT_EQ(o.refusal->messageId, QStringLiteral("toolNeedsSelection"));
    EXPECT_EQ(o.refusal->style, EditRefusal::Style::snackBar);
    EXPECT_EQ(o.refusal->durationMs, 2000);
    EXPECT_FALSE(o.changesSong());
}

TEST(NoChordToggle, ReachedThroughTheBarMutationBus) {
    BarMutationBus bus;
    EditDocument doc(chordSong("C@0+4 | -"));
    BarMutationPageLog page;
    // The dispatcher is tied to the bus, the document and the page, which are declared first and
    // so outlive it. The test never calls it directly: the request on the bus alone has to change
    // the document and leave one undo entry.
    BarMutationDispatcher dispatcher(bus, doc, page);
    doc.selection().bars = {1};
    bus.request(BarMutationIntent::noChord);
    EXPECT_EQ(chordsText(*doc.song()), QStringLiteral("C@0+4 | N.C.@0+4"));
    EXPECT_EQ(doc.undoStack().size(), 1);
}

TEST(NoChordToggle, EndsAMultiBarRestThatNowHoldsAChord) {
    QList<BarPtr> bars = emptyBars(4);
    // A count of 3 on bar 1 covers bars 1 to 3. The chord goes into bar 2, in the middle of the
    // rest, yet the rest has to end at bar 1, where its count is stored.
    bars[1] = Bar::make({.multiRestCount = 3});
    const SongPtr song = songWith(bars);
    const SongPtr after = applyNoChordToSelection(*song, barsSelected({2})).song;
    EXPECT_FALSE(multiRestLengthAt(*after, 1).has_value());
    EXPECT_EQ(chordsText(*after), QStringLiteral("- | - | N.C.@0+4 | -"));
}

TEST(ChordClipboard, CopiesTheNamedSlotsInReferenceOrder) {
    const SongPtr song = chordSong("C@0+2 G@2+2 | F@0+4");
    NotenAblage clipboard;
    // Bars are put in first to show that copying chords replaces them: the clipboard ends up with
    // chords and no bars.
    clipboard.takteMerken({song->bars[0]});
    // Slot 7 of bar 0 does not exist and is skipped. The other two are stored in the order of the
    // references, so F from bar 1 comes before C from bar 0.
    copyChordsToClipboard(*song, {{1, 0}, {0, 7}, {0, 0}}, clipboard);
    EXPECT_EQ(chordsText(clipboard.akkorde()), QStringLiteral("F@0+4 C@0+2"));
    EXPECT_TRUE(clipboard.takte().isEmpty());
}

struct PasteCase {
    const char* name;
    const char* copied;
    QList<ChordRef> targets;
    const char* expected;
};

class PasteOntoSlots : public testing::TestWithParam<PasteCase> {};

// A pasted chord takes over the start and length of its target slot. "Am@0+4" pasted onto "D@1+1"
// becomes "Am@1+1", and the four beats of the copy are ignored.
TEST_P(PasteOntoSlots, OnlyTheTextsChange) {
    const PasteCase& c = GetParam();
    const SongPtr song = chordSong("C@0+1 D@1+1 E@2+2 | F@0+4");
    NotenAblage clipboard;
    clipboard.akkordeMerken(parseChords(QString::fromUtf8(c.copied)));
    const Applied after = applied(song, {}, pasteOntoChordRefs(*song, c.targets, clipboard));
    EXPECT_EQ(chordsText(*after.song), QString::fromUtf8(c.expected));
    EXPECT_EQ(after.undoEntries, 1);
}

// Copies and targets are paired in order until one side runs out: with three copies for two slots
// Cm is left over, and with one copy for three slots D and E stay. A missing target still uses up
// its copy, so {1, 4} consumes Am and slot {0, 2} receives Bm.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasteOntoSlots,
    testing::Values(
        PasteCase{"ThreeOntoTwo", "Am@0+4 Bm@0+1 Cm@0+2", {{0, 1}, {1, 0}}, "C@0+1 Am@1+1 E@2+2 | Bm@0+4"},
        PasteCase{"OneOntoThree", "Am@0+3", {{0, 0}, {0, 1}, {0, 2}}, "Am@0+1 D@1+1 E@2+2 | F@0+4"},
        PasteCase{"ReferencePastTheSlotsIsSkipped",
                  "Am@0+1 Bm@0+1",
                  {{1, 4}, {0, 2}},
                  "C@0+1 D@1+1 Bm@2+2 | F@0+4"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PasteOntoSlots, EmptyClipboardDoesNothing) {
    NotenAblage clipboard;
    EXPECT_FALSE(pasteOntoChordRefs(*chordSong("C@0+4"), {{0, 0}}, clipboard).changesSong());
}

struct DeleteCase {
    const char* name;
    const char* song;
    QList<ChordRef> refs;
    const char* expected;
    // The reference is counted after the deletion, when later slots of the bar have moved down.
    // nullopt means that no slot is left in the song.
    std::optional<ChordRef> selected;
};

class DeleteChords : public testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteChords, SelectsTheNearestRemainingSlot) {
    const DeleteCase& c = GetParam();
    const SongPtr song = chordSong(QString::fromUtf8(c.song));
    const EditOutcome o = deleteChordRefs(*song, c.refs);
    const Applied after = applied(song, barsSelected({0}), o);
    EXPECT_EQ(chordsText(*after.song), QString::fromUtf8(c.expected));
    EXPECT_EQ(after.selection.anchor, c.selected);
    EXPECT_EQ(after.selection.chords, c.selected ? QList<ChordRef>{*c.selected} : QList<ChordRef>{});
    // The run starts with bar 0 selected. Selecting a slot has to clear that bar selection, but
    // when no slot remains the bar stays selected, so the two conditions always match.
    EXPECT_EQ(after.selection.bars.isEmpty(), c.selected.has_value());
    EXPECT_EQ(after.undoEntries, 1);
    EXPECT_NE(o.effect<FocusSheetNode>(), nullptr);
}

// The search goes forward first, across empty bars too: after B in bar 0 comes C in bar 2. If
// nothing follows, the slot before the deleted ones is taken. In the first case D moves from slot
// 3 to slot 1 because two slots before it are gone, and the references are given in descending
// order to show that their order does not matter.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteChords,
    testing::Values(
        DeleteCase{
            "MiddleOfABar", "A@0+1 B@1+1 C@2+1 D@3+1", {{0, 2}, {0, 1}}, "A@0+1 D@3+1", ChordRef{0, 1}},
        DeleteCase{
            "IntoTheNextBar", "A@0+2 B@2+2 | - | C@0+4", {{0, 1}}, "A@0+2 | - | C@0+4", ChordRef{2, 0}},
        DeleteCase{"LastOfTheSongSelectsTheOneBefore",
                   "A@0+2 | B@0+2 C@2+2",
                   {{1, 1}, {1, 0}},
                   "A@0+2 | -",
                   ChordRef{0, 0}},
        DeleteCase{"EverySlotLeavesNoSelection", "A@0+2 | B@0+4", {{0, 0}, {1, 0}}, "- | -", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeleteChords, NothingToDeleteChangesNothing) {
    const SongPtr song = chordSong("A@0+4");
    EXPECT_FALSE(deleteChordRefs(*song, {}).changesSong());
    // Neither a missing slot in an existing bar nor a missing bar counts as a deletion.
    EXPECT_FALSE(deleteChordRefs(*song, {{0, 3}, {4, 0}}).changesSong());
}

struct SlotPasteCase {
    const char* name;
    Bar::Changes bar1; // what bar 1 also has
    double start;
    double length;
    const char* expected; // nullptr: nothing changes
};

class PasteIntoEmptySlot : public testing::TestWithParam<SlotPasteCase> {};

// Bar 1 is free from beat 1 to beat 3, between F and G. The clipboard holds two chords, of which
// the first alone is pasted, and the selection on bar 0 must survive the paste.
TEST_P(PasteIntoEmptySlot, FillsOnlyTheFreeStretch) {
    const SlotPasteCase& c = GetParam();
    const SongPtr song = withBar(chordSong("C@0+4 | F@0+1 G@3+1 | -"), 1, c.bar1);
    NotenAblage clipboard;
    clipboard.akkordeMerken(parseChords(QStringLiteral("Am@0+4 Dm@0+1")));
    const Selection selection = chordsSelected({{0, 0}});
    const EditOutcome o = pasteIntoEmptySlot(*song, selection, 1, c.start, c.length, clipboard);
    if (!c.expected) {
        EXPECT_FALSE(o.changesSong());
        return;
    }
    const Applied after = applied(song, selection, o);
    EXPECT_EQ(chordsText(*after.song), QString::fromUtf8(c.expected));
    EXPECT_EQ(after.selection.chords, selection.chords);
    EXPECT_EQ(after.undoEntries, 1);
}

// The new length is the smallest of the copied length, the requested length and the room up to the
// next slot: min(4, 2, 2) = 2 in the first case, min(4, 3.5, 2) = 2 in the second. Beat 0.5 lies
// inside F, and beat 4 is already the end of the bar, so both are turned down.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasteIntoEmptySlot,
    testing::Values(SlotPasteCase{"ShorterOfCopyAndSlot", {}, 1, 2, "C@0+4 | F@0+1 Am@1+2 G@3+1 | -"},
                    SlotPasteCase{"StopsAtTheNextSlot", {}, 1, 3.5, "C@0+4 | F@0+1 Am@1+2 G@3+1 | -"},
                    SlotPasteCase{"IntoAHiddenBar", {.hidden = true}, 1, 2, "C@0+4 | F@0+1 Am@1+2 G@3+1 | -"},
                    SlotPasteCase{"StartInsideASlot", {}, 0.5, 1, nullptr},
                    SlotPasteCase{"StartPastTheBarEnd", {}, 4, 1, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PasteIntoEmptySlot, IntoABarOfAMultiBarRestEndsTheRest) {
    QList<BarPtr> bars = emptyBars(4);
    bars[1] = Bar::make({.multiRestCount = 3});
    const SongPtr song = songWith(bars);
    NotenAblage clipboard;
    clipboard.akkordeMerken(parseChords(QStringLiteral("Am@0+2")));
    // The slot offers four beats, but the copied chord keeps its own two because it is the shorter
    // one. Bar 2 lies inside the rest that starts at bar 1, so the rest ends there.
    const SongPtr after = pasteIntoEmptySlot(*song, {}, 2, 0, 4, clipboard).song;
    EXPECT_EQ(chordsText(*after), QStringLiteral("- | - | Am@0+2 | -"));
    EXPECT_FALSE(multiRestLengthAt(*after, 1).has_value());
}

TEST(PasteIntoEmptySlot, BarsInTheClipboardArePastedOverTheBar) {
    const SongPtr song = chordSong("C@0+4 | - | -");
    NotenAblage clipboard;
    clipboard.takteMerken({Bar::make({.chordBars = parseChords(QStringLiteral("E@0+4"))})});
    Selection seen;
    ChordMenuDelegates delegates;
    // With bars in the clipboard the work goes to this delegate, which stores the selection it was
    // handed. It has to be bar 2 alone, without the chord selection of the caller, since the
    // target is read from the first selected bar.
    delegates.pasteBarsOverwrite = [&](const Song& s, const Selection& sel, const QList<BarPtr>& copied) {
        seen = sel;
        QList<BarPtr> out = s.bars;
        out[sel.bars.first()] = copied.first();
        return EditOutcome::commit(s.copyWith({.bars = out}), true);
    };
    const Selection before = chordsSelected({{0, 0}});
    const Applied after =
        applied(song, before, pasteIntoEmptySlot(*song, before, 2, 0, 4, clipboard, delegates));
    EXPECT_EQ(seen.bars, QList<int>{2});
    EXPECT_TRUE(seen.chords.isEmpty());
    EXPECT_EQ(chordsText(*after.song), QStringLiteral("C@0+4 | - | E@0+4"));
    // The delegate returns no selection of its own, yet the document has to end with the target
    // bar selected and the earlier slot and anchor gone.
    EXPECT_EQ(after.selection.bars, QList<int>{2});
    EXPECT_TRUE(after.selection.chords.isEmpty());
    EXPECT_FALSE(after.selection.anchor.has_value());
}

// The clicked slot {0, 1} belongs to the selection, so the whole selection is cut. The clipboard
// gets the chords in song order, B before D, although the references name D first. The anchor
// lands on A, the slot before the first deleted one, and not on C, which lies between the two.
TEST(ChordMenu, CutCopiesTheSelectionAndDeletesIt) {
    const SongPtr song = chordSong("A@0+1 B@1+1 C@2+2 | D@0+4");
    NotenAblage clipboard;
    const Selection selection = chordsSelected({{1, 0}, {0, 1}});
    const Applied after =
        applied(song, selection, handleChordAction(*song, selection, 0, 1, ChordAction::cut, clipboard, {}));
    EXPECT_EQ(chordsText(clipboard.akkorde()), QStringLiteral("B@1+1 D@0+4"));
    EXPECT_EQ(chordsText(*after.song), QStringLiteral("A@0+1 C@2+2 | -"));
    EXPECT_EQ(after.selection.anchor, (ChordRef{0, 0}));
}

TEST(ChordMenu, AClickedSlotOutsideTheSelectionIsTheOnlyTarget) {
    const SongPtr song = chordSong("A@0+1 B@1+1 C@2+2");
    NotenAblage clipboard;
    // Slot 2 is clicked while slots 0 and 1 are selected. The selection is ignored, and the
    // returned outcome can be dropped because copying shows in the clipboard.
    handleChordAction(*song, chordsSelected({{0, 0}, {0, 1}}), 0, 2, ChordAction::copy, clipboard, {});
    EXPECT_EQ(chordsText(clipboard.akkorde()), QStringLiteral("C@2+2"));
}

TEST(ChordMenu, BarSelectionAndBarActionsGoToTheirOperations) {
    const SongPtr song = chordSong("A@0+4 | B@0+4 | C@0+4");
    NotenAblage clipboard;
    QList<QString> calls;
    ChordMenuDelegates delegates;
    // The delegates write down their calls and return an empty outcome, so the test sees the
    // routing alone and the song stays as it is.
    delegates.barAction = [&](const Song&, const Selection& s, ChordAction a) {
        calls << QStringLiteral("bar %1 %2").arg(s.bars.first()).arg(enumName(a));
        return EditOutcome::nothing();
    };
    delegates.modeAction = [&](const Song&, const QList<int>& bars, ChordAction a) {
        calls << QStringLiteral("mode %1 %2").arg(bars.size()).arg(enumName(a));
        return EditOutcome::nothing();
    };
    delegates.clearManualNotes = [&](const Song&, const QList<int>& bars) {
        calls << QStringLiteral("clear %1").arg(bars.first());
        return EditOutcome::nothing();
    };
    // Three routes: with a bar selected, delete goes to the bar delegate although a slot was
    // clicked. A mode action gets the bars of the selected slots, here 0 and 2, hence "mode 2".
    // Without a selection, and with slot -1 for a click beside the slots, the clicked bar 2 is the
    // target.
    handleChordAction(*song, barsSelected({1}), 1, 0, ChordAction::delete_, clipboard, delegates);
    handleChordAction(*song, chordsSelected({{0, 0}, {2, 0}}), 2, 0, ChordAction::setModeBWithTriad,
                      clipboard, delegates);
    handleChordAction(*song, {}, 2, -1, ChordAction::clearManualNotes, clipboard, delegates);
    EXPECT_EQ(calls, (QList<QString>{QStringLiteral("bar 1 delete"),
                                     QStringLiteral("mode 2 setModeBWithTriad"), QStringLiteral("clear 2")}));
}

TEST(ChordMenu, SlotActionsWithoutASlotDoNothing) {
    const SongPtr song = chordSong("A@0+4");
    NotenAblage clipboard;
    for (ChordAction a : {ChordAction::cut, ChordAction::copy, ChordAction::delete_}) {
        EXPECT_FALSE(handleChordAction(*song, {}, 0, -1, a, clipboard, {}).changesSong());
    }
    // The clipboard must stay empty as well: cut and copy without a slot may not store anything.
    EXPECT_FALSE(clipboard.hatInhalt());
}

struct SplitCase {
    const char* name;
    double beat;
    const char* expected; // nullptr: nothing
};

class SplitChord : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitChord, CutsStrictlyInsideTheSlot) {
    const SplitCase& c = GetParam();
    // The block carries a lead-in and a ctId, so that the test can tell which half of the cut
    // inherits them.
    const SongPtr song = songWithBar(2, 0,
                                     {.chordBars = {ChordBar{.startBeat = 0,
                                                             .lengthBeats = 4,
                                                             .chord = QStringLiteral("Am"),
                                                             .preExtension = 0.125,
                                                             .ctId = QStringLiteral("t1")}}});
    const EditOutcome o = splitChord(*song, 0, 0, c.beat);
    if (!c.expected) {
        EXPECT_FALSE(o.changesSong());
        return;
    }
    const Applied after = applied(song, barsSelected({1}), o);
    const QList<ChordBar>& blocks = after.song->bars[0]->chordBars;
    EXPECT_EQ(chordsText(blocks), QString::fromUtf8(c.expected));
    // The lead-in and the ctId belong to the start of the chord, so the left half keeps them. The
    // right half starts with neither, or they would appear twice.
    EXPECT_EQ(blocks[0].preExtension, 0.125);
    EXPECT_EQ(blocks[0].ctId, QStringLiteral("t1"));
    EXPECT_EQ(blocks[1].preExtension, 0.0);
    EXPECT_FALSE(blocks[1].ctId.has_value());
    EXPECT_EQ(after.selection.chords, (QList<ChordRef>{{0, 1}}));
    EXPECT_EQ(after.selection.anchor, (ChordRef{0, 1}));
    EXPECT_TRUE(after.selection.bars.isEmpty());
    EXPECT_NE(o.effect<EndCutMode>(), nullptr);
}

// A cut at 1.5 splits the four beats into 1.5 and 2.5. Beat 0.00005 lies inside the slot by plain
// comparison but is too near its start to count as a cut, and beat 4 is the end itself, which
// would leave an empty right half.
INSTANTIATE_TEST_SUITE_P(Cases, SplitChord,
                         testing::Values(SplitCase{"Middle", 2, "Am@0+2 Am@2+2"},
                                         SplitCase{"Offbeat", 1.5, "Am@0+1.5 Am@1.5+2.5"},
                                         SplitCase{"TooCloseToTheStart", 0.00005, nullptr},
                                         SplitCase{"AtTheEnd", 4, nullptr}, SplitCase{"Outside", 5, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TabCase {
    const char* name;
    const char* song;
    ChordRef from;
    bool backwards;
    QList<int> hiddenBars;
    const char* expected;             // nullptr: the song stays
    // When this is nullopt, the expected song decides what is checked: with a changed song the
    // selection has to be empty, without one it has to be what it was before.
    std::optional<ChordRef> selected; // the selection afterwards (alone, as the anchor)
};

class ChordTab : public testing::TestWithParam<TabCase> {};

TEST_P(ChordTab, WalksToTheNextSlotOrMakesOne) {
    const TabCase& c = GetParam();
    SongPtr song = chordSong(QString::fromUtf8(c.song));
    for (int b : c.hiddenBars)
        song = withBar(song, b, {.hidden = true});
    const Selection before = chordsSelected({c.from});
    const EditOutcome o = chordTab(*song, c.from.bar, c.from.slot, c.backwards);
    const Applied after = applied(song, before, o);
    if (c.expected) {
        EXPECT_EQ(chordsText(*after.song), QString::fromUtf8(c.expected));
        EXPECT_EQ(after.undoEntries, 1);
    } else {
        EXPECT_EQ(after.song, song);
        EXPECT_EQ(after.undoEntries, 0);
    }
    if (c.selected) {
        EXPECT_EQ(after.selection.chords, QList<ChordRef>{*c.selected});
        EXPECT_EQ(after.selection.anchor, c.selected);
    } else if (c.expected) {
        EXPECT_TRUE(after.selection.chords.isEmpty());
        EXPECT_FALSE(after.selection.anchor.has_value());
    } else {
        EXPECT_EQ(after.selection.chords, before.chords);
    }
}

// A new slot repeats the chord with its own length, shortened to the gap: Am of two beats before a
// gap of 0.5 gives "Am@2+0.5". Going back, it sits against the end of the gap, as in "G@2+1"
// before "G@3+1". A slot without chord text is not repeated but moved: it disappears from its
// place and takes the whole free stretch, or just disappears when the walk reaches a slot or the
// song end. That is why G in "@0+2 G@2+2" ends up as slot 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChordTab,
    testing::Values(
        TabCase{"IntoTheNextBeat", "Am@0+1 | -", {0, 0}, false, {}, "Am@0+1 Am@1+1 | -", ChordRef{0, 1}},
        TabCase{"OntoTheNextSlot", "Am@0+1 G@1+3", {0, 0}, false, {}, nullptr, ChordRef{0, 1}},
        TabCase{"ShortGapTakesItsLength",
                "Am@0+2 G@2.5+1.5",
                {0, 0},
                false,
                {},
                "Am@0+2 Am@2+0.5 G@2.5+1.5",
                ChordRef{0, 1}},
        TabCase{"AcrossTheBarToItsFirstSlot", "Am@0+4 | C@0+4", {0, 0}, false, {}, nullptr, ChordRef{1, 0}},
        TabCase{"AcrossTheBarIntoAFreeStart",
                "Am@0+4 | C@2+2",
                {0, 0},
                false,
                {},
                "Am@0+4 | Am@0+2 C@2+2",
                ChordRef{1, 0}},
        TabCase{"OverAHiddenBar", "Am@0+4 | - | C@0+4", {0, 0}, false, {1}, nullptr, ChordRef{2, 0}},
        TabCase{"PastTheLastBar", "Am@0+4", {0, 0}, false, {}, nullptr, std::nullopt},
        TabCase{
            "BackIntoTheBeatBefore", "Am@0+1 G@3+1", {0, 1}, true, {}, "Am@0+1 G@2+1 G@3+1", ChordRef{0, 1}},
        TabCase{"BackOntoTheSlotBefore", "Am@0+2 G@2+2", {0, 1}, true, {}, nullptr, ChordRef{0, 0}},
        TabCase{"BackIntoTheEndOfTheBarBefore",
                "Am@0+2 | G@0+1",
                {1, 0},
                true,
                {},
                "Am@0+2 G@3+1 | G@0+1",
                ChordRef{0, 1}},
        TabCase{"BackFromTheFirstSlotOfTheSong", "Am@0+4 | G@0+4", {0, 0}, true, {}, nullptr, std::nullopt},
        TabCase{"EmptyFieldToAFreeStretch", "@0+1 | -", {0, 0}, false, {}, "@1+3 | -", std::nullopt},
        TabCase{"EmptyFieldOntoTheNextSlot", "@0+2 G@2+2", {0, 0}, false, {}, "G@2+2", ChordRef{0, 0}},
        TabCase{"EmptyFieldAtTheSongEndGoes", "C@0+2 @2+2", {0, 1}, false, {}, "C@0+2", std::nullopt},
        TabCase{"EmptyFieldBackOntoTheSlotBefore", "C@0+2 @2+2", {0, 1}, true, {}, "C@0+2", ChordRef{0, 0}},
        TabCase{"EmptyFieldBackToAFreeStretch", "- | @2+2", {1, 0}, true, {}, "- | @0+2", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChordTab, InvalidSlotsDoNothing) {
    const SongPtr song = chordSong("Am@0+1");
    // Checks handled, not changesSong: a walk onto an existing slot changes no song either, so
    // changesSong could not tell an invalid slot from a valid step.
    EXPECT_FALSE(chordTab(*song, 0, 1, false).handled);
    EXPECT_FALSE(chordTab(*song, 3, 0, true).handled);
}
