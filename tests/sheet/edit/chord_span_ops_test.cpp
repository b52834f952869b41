// Chord slots beyond their bar: the length drag across barlines (one undo step for the whole drag),
// the lead-in drag and cycle, and what reaches into a bar or hangs at its end.
#include "sheet/edit/chord_span_ops.h"

#include "chord_fixtures.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// One drag on a document: begin, the requested lengths in turn, end.
struct DragRun {
    // The drag state lives beside the document and is passed to each call, because the operations
    // themselves are free functions. The document has to be built first, since beginChordResize
    // works on it in the constructor body.
    EditDocument doc;
    ChordResizeDrag drag;
    explicit DragRun(SongPtr song) : doc(std::move(song)) { beginChordResize(doc, drag); }
    // The length is the total length wanted from the start of the slot, not a difference to the
    // previous update. Each call works on the song the last update left in the document, together
    // with the drag state.
    void resize(int bar, int slot, double length) {
        doc.apply(resizeChordCrossBar(*doc.song(), drag, bar, slot, length));
    }
    void end() { doc.apply(endChordResize(*doc.song(), drag)); }
};

} // namespace

struct ResizeCase {
    const char* name;
    const char* song;
    ChordRef slot;
    QList<double> lengths; // the drag's updates in turn
    const char* expected;
};

class ResizeAcrossBarlines : public testing::TestWithParam<ResizeCase> {};

// Even a drag that ends at its first length leaves one undo entry, and that entry is the start
// song object itself. The intermediate songs must not show up in the undo stack.
TEST_P(ResizeAcrossBarlines, MeasuresEveryStepFromTheDragStart) {
    const ResizeCase& c = GetParam();
    const SongPtr start = chordSong(QString::fromUtf8(c.song));
    DragRun run(start);
    for (double l : c.lengths)
        run.resize(c.slot.bar, c.slot.slot, l);
    run.end();
    EXPECT_EQ(chordsText(*run.doc.song()), QString::fromUtf8(c.expected));
    ASSERT_EQ(run.doc.undoStack().size(), 1);
    EXPECT_EQ(run.doc.undoStack().first(), start);
}

// Lengths run on across barlines: G at beat 3 with 3 beats ends at beat 2 of the next bar, so F
// shrinks to "F@2+2". With 11 beats C covers bar 1 whole and ends at beat 3 of bar 2, so D goes
// and E keeps one beat. The shortest length is 0.5. A slot with less than that up to the song end,
// like E at 3.75, is left as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResizeAcrossBarlines,
    testing::Values(
        ResizeCase{"IntoTheNextBar", "C@0+3 G@3+1 | F@0+4", {0, 1}, {3}, "C@0+3 G@3+3 | F@2+2"},
        ResizeCase{"OverSlotsOfTheNextBar", "C@0+3 G@3+1 | F@0+2 D@2+2", {0, 1}, {3}, "C@0+3 G@3+3 | D@2+2"},
        ResizeCase{"OverAWholeBar", "C@0+1 | F@0+4 | D@0+2 E@2+2", {0, 0}, {11}, "C@0+11 | - | E@3+1"},
        ResizeCase{"LaterSlotsOfItsOwnBar", "C@0+1 D@1+1 E@2+2", {0, 0}, {2.5}, "C@0+2.5 E@2.5+1.5"},
        ResizeCase{"AcrossAndBackAgain",
                   "C@0+3 G@3+1 | F@0+2 D@2+2 | A@0+4",
                   {0, 1},
                   {6, 3, 1},
                   "C@0+3 G@3+1 | F@0+2 D@2+2 | A@0+4"},
        ResizeCase{"ShorterBackWithinOneDrag",
                   "C@0+3 G@3+1 | F@0+4 | A@0+4",
                   {0, 1},
                   {9, 3},
                   "C@0+3 G@3+3 | F@2+2 | A@0+4"},
        ResizeCase{"ShortestLength", "C@0+2 G@2+2", {0, 0}, {0.2}, "C@0+0.5 G@2+2"},
        ResizeCase{"StopsAtTheSongEnd", "C@0+2 | G@0+4", {0, 0}, {20}, "C@0+8 | -"},
        ResizeCase{"LessThanTheShortestLengthLeft",
                   "C@0+2 | G@0+1 E@3.75+0.25",
                   {1, 1},
                   {2},
                   "C@0+2 | G@0+1 E@3.75+0.25"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResizeAcrossBarlines, RestoresTheVeryBarsOfTheStartSong) {
    const SongPtr start = chordSong("C@0+3 G@3+1 | F@0+4 | A@0+4");
    DragRun run(start);
    // From beat 3, nine beats reach exactly to the end of bar 2, so both following bars are
    // emptied before the second update brings them back.
    run.resize(0, 1, 9);
    run.resize(0, 1, 1);
    // Compares pointers: the bars have to be the objects of the start song, not rebuilt equals.
    // touchedBars still lists them after the way back.
    for (int b = 1; b < 3; ++b)
        EXPECT_EQ(run.doc.song()->bars[b], start->bars[b]) << b;
    EXPECT_EQ(run.drag.touchedBars, (QList<int>{0, 1, 2}));
}

TEST(ResizeAcrossBarlines, SelectionLeavesSlotsThatWentAway) {
    EditDocument doc(chordSong("C@0+1 | F@0+2 D@2+2"));
    doc.selection().chords = {{1, 1}, {0, 0}};
    doc.selection().anchor = ChordRef{1, 1};
    ChordResizeDrag drag;
    beginChordResize(doc, drag);
    // C now ends at beat 2.5 of bar 1. F is covered whole, and D loses half a beat and moves from
    // slot 1 to slot 0.
    doc.apply(resizeChordCrossBar(*doc.song(), drag, 0, 0, 6.5));
    EXPECT_EQ(chordsText(*doc.song()), QStringLiteral("C@0+6.5 | D@2.5+1.5"));
    // The selected reference {1, 1} no longer names a slot and is dropped, while the anchor is
    // moved to the slot that remains in its bar.
    EXPECT_EQ(doc.selection().chords, QList<ChordRef>{(ChordRef{0, 0})});
    EXPECT_EQ(doc.selection().anchor, (ChordRef{1, 0}));
}

TEST(ResizeAcrossBarlines, InvalidSlotsDoNothing) {
    const SongPtr song = chordSong("C@0+4");
    ChordResizeDrag drag;
    EXPECT_FALSE(resizeChordCrossBar(*song, drag, 0, 1, 2).changesSong());
    EXPECT_FALSE(resizeChordCrossBar(*song, drag, 1, 0, 2).changesSong());
}

TEST(PreExtension, DraggedOutsideAResizeIsClampedAndPushesNoUndo) {
    EditDocument doc(chordSong("C@0+4 | F@0+4"));
    ChordResizeDrag drag;
    // Lead-ins are fractions of a whole note, so the limit of 1.0 is four beats. The drag was
    // never begun, which makes this a direct change to the song.
    ASSERT_TRUE(doc.apply(changeChordPreExtension(*doc.song(), drag, 1, 0, 1.3)));
    EXPECT_EQ(doc.song()->bars[1]->chordBars[0].preExtension, 1.0);
    EXPECT_FALSE(doc.canUndo());
    // The commit is normalised: a lead-in of a whole bar leaves no room for the chord before it.
    EXPECT_EQ(chordsText(*doc.song()), QStringLiteral("- | F@0+4"));
}

TEST(PreExtension, NeverReachesBackPastTheStartOfAShortBarBefore) {
    // Bar 0 in 3/8 holds 1.5 beats: a lead-in of a half note (2 beats) is held to 1.5 beats, in the
    // drag's preview as in a direct change.
    SongPtr song = chordSong("C@0+1.5 | F@0+3");
    QList<BarPtr> bars = song->bars;
    bars[0] = bars[0]->copyWith({.timeSigDenominator = 8, .timeSigNumerator = 3});
    bars[1] = bars[1]->copyWith({.timeSigDenominator = 4, .timeSigNumerator = 3});
    song = song->copyWith({.bars = bars});
    ChordResizeDrag idle;
    EditDocument doc(song);
    ASSERT_TRUE(doc.apply(changeChordPreExtension(*song, idle, 1, 0, 0.5)));
    // 1.5 beats divided by the four beats of a whole note are 0.375.
    EXPECT_DOUBLE_EQ(doc.song()->bars[1]->chordBars[0].preExtension, 0.375);
    ChordResizeDrag drag;
    // Marking the drag as active by hand is enough to get the preview instead of a change to the
    // song.
    drag.active = true;
    const EditOutcome preview = changeChordPreExtension(*song, drag, 1, 0, 0.5);
    const LiveTailChanged* tail = preview.effect<LiveTailChanged>();
    ASSERT_NE(tail, nullptr);
    ASSERT_TRUE(tail->tail.has_value());
    EXPECT_DOUBLE_EQ(tail->tail->tailBeats, 1.5);
}

TEST(PreExtension, NormalisingCutsTheBarBeforeAtTheLeadIn) {
    const SongPtr song = chordSong("C@0+2 G@2+2 | F@0+4");
    ChordResizeDrag drag;
    const SongPtr after = [&] {
        EditDocument doc(song);
        doc.apply(changeChordPreExtension(*song, drag, 1, 0, 0.125));
        return doc.song();
    }();
    // 0.125 of a whole note is half a beat, so G has to stop at 3.5 and keeps 1.5 of its two
    // beats.
    EXPECT_EQ(chordsText(*after), QStringLiteral("C@0+2 G@2+1.5 | F@0+4"));
}

TEST(PreExtension, DuringAResizeOnlyThePreviewMovesUntilTheDragEnds) {
    DragRun run(chordSong("C@0+4 | F@0+4"));
    const SongPtr before = run.doc.song();
    const EditOutcome preview = changeChordPreExtension(*before, run.drag, 1, 0, 0.25);
    ASSERT_NE(preview.effect<LiveTailChanged>(), nullptr);
    // A lead-in of 0.25 is one beat, shown as a tail in bar 0, the bar before the chord. The song
    // itself stays untouched during the drag.
    EXPECT_EQ(preview.effect<LiveTailChanged>()->tail, (LiveTail{0, 1.0}));
    EXPECT_FALSE(preview.changesSong());
    // Repeating the same value gives no second notice, because the drag state already holds this
    // tail.
    EXPECT_EQ(changeChordPreExtension(*before, run.drag, 1, 0, 0.25).effect<LiveTailChanged>(), nullptr);

    // Ending the drag writes the previewed lead-in into the song, where C is cut to three beats.
    // Resize and lead-in share the one undo entry, and the drag state lets go of its tail and its
    // start song.
    run.end();
    EXPECT_EQ(run.doc.song()->bars[1]->chordBars[0].preExtension, 0.25);
    EXPECT_EQ(chordsText(*run.doc.song()), QStringLiteral("C@0+3 | F@0+4"));
    EXPECT_EQ(run.doc.undoStack().size(), 1);
    EXPECT_FALSE(run.drag.liveTail.has_value());
    EXPECT_FALSE(run.drag.startSong);
}

struct PreExtRefusalCase {
    const char* name;
    const char* song;
    ChordRef slot;
};

class PreExtensionRefused : public testing::TestWithParam<PreExtRefusalCase> {};

// Both ways of changing a lead-in have to agree on where one is possible: at a slot on beat 0 that
// has a bar before it.
TEST_P(PreExtensionRefused, NeitherDragNorCycleChangesIt) {
    const PreExtRefusalCase& c = GetParam();
    const SongPtr song = chordSong(QString::fromUtf8(c.song));
    ChordResizeDrag drag;
    EXPECT_FALSE(changeChordPreExtension(*song, drag, c.slot.bar, c.slot.slot, 0.5).changesSong());
    EXPECT_FALSE(cycleChordPreExtension(*song, c.slot.bar, c.slot.slot).changesSong());
}

INSTANTIATE_TEST_SUITE_P(Cases, PreExtensionRefused,
                         testing::Values(PreExtRefusalCase{"FirstBarOfTheSong", "C@0+4 | F@0+4", {0, 0}},
                                         PreExtRefusalCase{
                                             "SlotNotAtBeatZero", "C@0+4 | F@0+1 G@1+3", {1, 1}},
                                         PreExtRefusalCase{"NoSuchSlot", "C@0+4 | F@0+4", {1, 1}},
                                         PreExtRefusalCase{"NoSuchBar", "C@0+4", {1, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PreExtension, CycleStepsThroughSixteenthAndEighth) {
    EditDocument doc(chordSong("C@0+4 | F@0+4"));
    QList<double> seen;
    for (int i = 0; i < 4; ++i) {
        doc.apply(cycleChordPreExtension(*doc.song(), 1, 0));
        seen << doc.song()->bars[1]->chordBars[0].preExtension;
    }
    // Starting from none, the steps are 1/16, 1/8 and back to none. Each step is a change of its
    // own, hence four undo entries.
    EXPECT_EQ(seen, (QList<double>{0.0625, 0.125, 0.0, 0.0625}));
    EXPECT_EQ(doc.undoStack().size(), 4);
}

TEST(PreExtension, CycleFromADraggedValueEndsAtNone) {
    QList<BarPtr> bars = chordSong("C@0+4 | F@0+4")->bars;
    QList<ChordBar> blocks = bars[1]->chordBars;
    // 0.3 is not one of the steps of the cycle, so the next one is none and not the nearest step.
    blocks[0].preExtension = 0.3;
    bars[1] = bars[1]->copyWith({.chordBars = blocks});
    const SongPtr song = songWith(bars);
    EXPECT_EQ(cycleChordPreExtension(*song, 1, 0).song->bars[1]->chordBars[0].preExtension, 0.0);
}

// When exists is false, the values after it are not looked at, since the test returns before
// comparing them.
struct ContinuationCase {
    const char* name;
    const char* song;
    int bar;
    bool exists;
    bool endsInBar;
    double covered;
    ChordRef source;
};

class IncomingContinuation : public testing::TestWithParam<ContinuationCase> {};

TEST_P(IncomingContinuation, TellsWhatSoundsOnIntoTheBar) {
    const ContinuationCase& c = GetParam();
    const SongPtr song = chordSong(QString::fromUtf8(c.song));
    const std::optional<ChordContinuation> got = incomingChordContinuation(*song, {}, c.bar);
    ASSERT_EQ(got.has_value(), c.exists);
    if (!got) return;
    EXPECT_EQ(got->endsInBar, c.endsInBar);
    EXPECT_DOUBLE_EQ(got->coveredBeats, c.covered);
    EXPECT_EQ((ChordRef{got->sourceBar, got->sourceSlot}), c.source);
    EXPECT_EQ(got->chord, song->bars[c.source.bar]->chordBars[c.source.slot]);
    EXPECT_FALSE(got->selected);
}

// G at beat 2 with 8 beats ends at beat 10, counted from bar 0: bar 1 is covered for all four
// beats and the chord sounds on, while in bar 2 it ends after two. A first slot at beat 2 cuts the
// reach short, so "G@0+10" covers two beats without ending there, whereas "G@0+5" ends by itself
// after one.
INSTANTIATE_TEST_SUITE_P(
    Cases, IncomingContinuation,
    testing::Values(ContinuationCase{"CutOffByTheWholeBar", "C@0+2 G@2+8 | - | -", 1, true, false, 4, {0, 1}},
                    ContinuationCase{"EndsInsideTheBar", "C@0+2 G@2+8 | - | -", 2, true, true, 2, {0, 1}},
                    ContinuationCase{"UpToTheFirstSlot", "G@0+10 | F@2+2", 1, true, false, 2, {0, 0}},
                    ContinuationCase{
                        "ShortReachBeforeTheFirstSlot", "G@0+5 | F@2+2", 1, true, true, 1, {0, 0}},
                    ContinuationCase{"ASlotStartsTheBar", "G@0+8 | F@0+4", 1, false, false, 0, {}},
                    ContinuationCase{"NothingReachesThatFar", "G@0+4 | -", 1, false, false, 0, {}},
                    ContinuationCase{"FirstBar", "- | -", 0, false, false, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IncomingContinuation, SelectedWithItsSlotOrItsBar) {
    const SongPtr song = chordSong("C@0+1 G@1+7 | -");
    Selection bySlot;
    bySlot.chords = {{0, 1}};
    Selection byBar;
    byBar.bars = {0};
    // C lies in the same bar as G but is not the slot that reaches over, so selecting it must not
    // mark the continuation.
    Selection other;
    other.chords = {{0, 0}};
    EXPECT_TRUE(incomingChordContinuation(*song, bySlot, 1)->selected);
    EXPECT_TRUE(incomingChordContinuation(*song, byBar, 1)->selected);
    EXPECT_FALSE(incomingChordContinuation(*song, other, 1)->selected);
}

TEST(LeadInQueries, TailsAtTheBarEndAndTheLineEnd) {
    // Two lines of two bars; bar 2 starts the second line with a lead-in of an eighth note.
    QList<BarPtr> bars = chordSong("C@0+4 | D@0+4 | E@0+4 | F@0+4")->bars;
    for (int b : {2, 3}) {
        QList<ChordBar> blocks = bars[b]->chordBars;
        blocks[0].preExtension = b == 2 ? 0.125 : 0.0;
        bars[b] = bars[b]->copyWith({.chordBars = blocks});
    }
    const SongPtr song = songWith(bars, {.barsPerLine = 2});

    EXPECT_EQ(chartPreExtensionChord(*song, 1), song->bars[2]->chordBars[0]);
    EXPECT_EQ(trailingPreExtensionChord(*song, 1), song->bars[2]->chordBars[0]);
    EXPECT_DOUBLE_EQ(trailingPreExtensionBeats(*song, 1), 0.5);
    EXPECT_DOUBLE_EQ(nextSystemLeadingPreExtensionBeats(*song, 0), 0.5);

    // Bars 0 and 2 are followed by a bar without a lead-in, and bar 3 by none at all.
    for (int b : {0, 2, 3}) {
        EXPECT_FALSE(chartPreExtensionChord(*song, b).has_value()) << b;
        EXPECT_FALSE(trailingPreExtensionChord(*song, b).has_value()) << b;
        EXPECT_EQ(trailingPreExtensionBeats(*song, b), 0.0) << b;
    }
    EXPECT_EQ(nextSystemLeadingPreExtensionBeats(*song, 1), 0.0);

    // Within one line the bar draws the lead-in as a chart, not as a tail at the line end.
    const SongPtr oneLine = song->copyWith({.barsPerLine = 4});
    EXPECT_TRUE(chartPreExtensionChord(*oneLine, 1).has_value());
    EXPECT_FALSE(trailingPreExtensionChord(*oneLine, 1).has_value());
}
