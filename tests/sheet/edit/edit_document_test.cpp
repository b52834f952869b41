// The commit protocol, the undo and redo stacks with their cap, and what undo selects.
#include "sheet/edit/edit_document.h"

#include "edit_fixtures.h"
#include "sheet/edit/commit_ops.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// A commit whose song differs from the current one by the tempo: each call is one undoable change.
EditOutcome tempoChange(const EditDocument& doc, int tempo) {
    // copyWith gives a new Song object, so the tests can tell one state from another by comparing
    // pointers.
    return EditOutcome::commit(doc.song()->copyWith({.tempoBpm = tempo}), false);
}

} // namespace

TEST(EditDocument, UndoCapKeepsTheLastTwentySongs) {
    EditDocument doc(emptySong(4));
    // history[i] is the song after i changes, so the list ends with 26 entries, 0 to 25.
    QList<SongPtr> history{doc.song()};
    for (int i = 1; i <= 25; ++i) {
        ASSERT_TRUE(doc.apply(tempoChange(doc, 100 + i)));
        history << doc.song();
    }
    // Each change pushes the song it replaces. After 25 changes the stack holds songs 5 to 24;
    // songs 0 to 4 fell off the old end.
    EXPECT_EQ(doc.undoStack().size(), EditDocument::kUndoCap);
    for (int i = 0; i < EditDocument::kUndoCap; ++i)
        ASSERT_TRUE(doc.undo());
    // 20 undos bring back the song of 20 changes ago, as the very same object.
    EXPECT_EQ(doc.song(), history[25 - EditDocument::kUndoCap]);
    // An undo on an empty stack reports false and leaves the current song in place.
    EXPECT_FALSE(doc.undo());
    EXPECT_EQ(doc.song(), history[25 - EditDocument::kUndoCap]);
    // Every undo moved the song it left to the redo stack, which now holds songs 6 to 25.
    EXPECT_EQ(doc.redoStack().size(), EditDocument::kUndoCap);
}

TEST(EditDocument, RedoRestoresTheUndoneSongAndANewChangeEmptiesRedo) {
    EditDocument doc(emptySong(4));
    const SongPtr start = doc.song();
    doc.apply(tempoChange(doc, 90));
    const SongPtr changed = doc.song();
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.song(), start);
    ASSERT_TRUE(doc.redo());
    EXPECT_EQ(doc.song(), changed);
    ASSERT_TRUE(doc.undo());
    // The redo stack holds the song with tempo 90 at this point. A new change starts another
    // branch, so that song must no longer be reachable.
    doc.apply(tempoChange(doc, 80));
    EXPECT_FALSE(doc.canRedo());
    EXPECT_FALSE(doc.redo());
    // The redo had pushed `start` again and the second undo took it off, so the one entry here
    // comes from the change to tempo 80.
    EXPECT_EQ(doc.undoStack(), QList<SongPtr>{start});
}

TEST(EditDocument, AvailabilityAndDirtyFollowEveryStep) {
    EditDocument doc(emptySong(2));
    // The spies are attached before the first change, so they record the signals of all five
    // steps.
    QSignalSpy availability(&doc, &EditDocument::undoAvailabilityChanged);
    QSignalSpy dirty(&doc, &EditDocument::dirtyChanged);
    doc.apply(tempoChange(doc, 90));
    doc.apply(tempoChange(doc, 91));
    doc.undo();
    doc.undo();
    doc.redo();
    // Each pair is (can undo, can redo) after one step: two changes, two undos, one redo. The
    // first two pairs are equal, so the signal is sent on a step even when neither value has
    // changed.
    const QList<std::pair<bool, bool>> expected{
        {true, false}, {true, false}, {true, true}, {false, true}, {true, true}};
    // A fatal check, because the loop below indexes the recorded signals by the expected count.
    ASSERT_EQ(availability.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(availability[i][0].toBool(), expected[i].first) << i;
        EXPECT_EQ(availability[i][1].toBool(), expected[i].second) << i;
    }
    // Dirty once, at the first push; undo back to the start leaves the document dirty.
    ASSERT_EQ(dirty.size(), 1);
    EXPECT_TRUE(doc.isDirty());
}

TEST(EditDocument, RefusalsAndEmptyOutcomesPushNothing) {
    EditDocument doc(emptySong(2));
    const SongPtr start = doc.song();
    EditOutcome refused = EditOutcome::refused(QStringLiteral("multiRestNeedsContiguous"));
    refused.song = start->copyWith({.tempoBpm = 60}); // a refusal wins over any song it carries
    EXPECT_FALSE(doc.apply(refused));
    // An outcome with neither a song nor a refusal is turned down in the same way, with false as
    // the result.
    EXPECT_FALSE(doc.apply(EditOutcome::nothing()));
    EXPECT_EQ(doc.song(), start);
    EXPECT_FALSE(doc.canUndo());
    EXPECT_FALSE(doc.isDirty());
}

TEST(EditDocument, GestureStepsInstallWithoutPushing) {
    EditDocument doc(emptySong(2));
    const SongPtr start = doc.song();
    doc.pushUndo();
    for (int tempo : {70, 75, 80}) {
        EditOutcome step = tempoChange(doc, tempo);
        // With the flag off, apply installs the song without recording the one it replaces. The
        // entry pushed before the loop is then the one that undo returns to.
        step.pushUndo = false;
        doc.apply(step);
    }
    EXPECT_EQ(doc.undoStack().size(), 1);
    doc.undo();
    EXPECT_EQ(doc.song(), start);
}

TEST(EditDocument, UndoSelectsTheFirstChordThatDiffers) {
    QList<BarPtr> bars = emptyBars(6);
    bars[5] = Bar::make({.chordBars = {chordAt("C", 0, 1), chordAt("F", 1, 1), chordAt("G", 2, 2)}});
    EditDocument doc(songWith(bars));
    doc.selection().bars = {1, 2};
    doc.selection().repeatBars = {3};
    doc.selection().barline = 4;

    // The edit is made on a copy of the bar. The bar in the first song keeps its "G", and undo
    // needs that difference to find the chord.
    Bar edited = *bars[5];
    edited.chordBars[2].chord = QStringLiteral("G7");
    doc.apply(updateBar(*doc.song(), 5, Bar::make(edited)));
    ASSERT_TRUE(doc.undo());
    // Undo compares the restored song with the one it leaves: in bar 5, C and F match and the
    // third block differs, "G" against "G7", which gives {5, 2}.
    EXPECT_EQ(doc.selection().chords, (QList<ChordRef>{{5, 2}}));
    EXPECT_EQ(doc.selection().anchor, (ChordRef{5, 2}));
    EXPECT_TRUE(doc.selection().bars.isEmpty());
    EXPECT_TRUE(doc.selection().repeatBars.isEmpty());
    EXPECT_EQ(doc.selection().barline, 4); // other kinds stay

    // A change of notes alone selects nothing on undo.
    Bar withNote = *doc.song()->bars[1];
    withNote.notes = {note(0, 1)};
    doc.apply(updateBar(*doc.song(), 1, Bar::make(withNote)));
    // Selected so that the checks below show undo clearing the bars even when it finds no chord to
    // select. The {5, 2} of the first undo must not remain either.
    doc.selection().bars = {0};
    doc.undo();
    EXPECT_TRUE(doc.selection().chords.isEmpty());
    EXPECT_FALSE(doc.selection().anchor.has_value());
    EXPECT_TRUE(doc.selection().bars.isEmpty());
}

TEST(EditDocument, FirstDifferenceLooksOnlyAtTheTargetsChords) {
    const auto songOf = [](QList<QList<ChordBar>> chordsPerBar) {
        QList<BarPtr> bars;
        for (const auto& chords : chordsPerBar)
            bars << Bar::make({.chordBars = chords});
        return songWith(bars);
    };
    const auto c = [](const char* t) { return chordAt(t, 0, 4); };
    // `target` is the song whose chords are walked, `current` the one it is compared with. The
    // result names a chord of the target, so a block found in `current` alone gives no difference,
    // while a target block without a partner does: the D missing from `current` gives {0, 1}.
    const struct {
        const char* name;
        SongPtr target, current;
        std::optional<ChordRef> expected;
    } rows[] = {
        {"equal", songOf({{c("C")}, {c("F")}}), songOf({{c("C")}, {c("F")}}), std::nullopt},
        {"changed text", songOf({{c("C")}, {c("F")}}), songOf({{c("C")}, {c("F7")}}), ChordRef{1, 0}},
        {"current has more blocks", songOf({{c("C")}}), songOf({{c("C"), chordAt("D", 2, 2)}}), std::nullopt},
        {"current has fewer bars", songOf({{c("C")}, {c("F")}}), songOf({{c("C")}}), ChordRef{1, 0}},
        {"target has an extra block", songOf({{c("C"), chordAt("D", 2, 2)}}), songOf({{c("C")}}),
         ChordRef{0, 1}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(firstDifferenceInDocOrder(*row.target, *row.current), row.expected) << row.name;
    }
}

TEST(EditDocument, NormalisingCommitCleansTheSong) {
    // A tie into a bar without notes cannot stay once the song is normalised.
    EditDocument doc(songWithBar(2, 0, {.notes = {note(0, 4, 71, BowToNext::tie)}}));
    // The edit touches the lyrics of bar 1 alone, but the clean-up must also reach the tied note
    // in bar 0 before it.
    QList<BarPtr> bars = doc.song()->bars;
    bars[1] = bars[1]->copyWith({.lyrics = QStringLiteral("la")});
    doc.apply(commitMultiBarChange(*doc.song(), bars, 1));
    EXPECT_EQ(doc.song()->bars[0]->notes.first().bowToNext, BowToNext::none);
    EXPECT_EQ(doc.song()->bars[1]->lyrics, QStringLiteral("la"));
}

// A commit cleans up around its own bars only after a song the clean-up settled. A rest that goes lets
// the rest it cut short reach over bars with chords: the commit after it cleans up the whole song.
TEST(EditDocument, NormalisingCommitsCleanUpWhatTheLastOneLeft) {
    QList<BarPtr> bars = emptyBars(10);
    // This rest counts bars 0 to 4, and the one in bar 2, counting bars 2 and 3, starts inside it.
    bars[0] = Bar::make({.multiRestCount = 5});
    bars[2] = Bar::make({.multiRestCount = 2});
    EditDocument doc(songWith(bars));
    // Starts from the document's current song on each call, so every commit builds on what the one
    // before it left behind.
    const auto editBar = [&doc](int bar, Bar::Changes change) {
        QList<BarPtr> next = doc.song()->bars;
        next[bar] = next[bar]->copyWith(change);
        doc.apply(commitMultiBarChange(*doc.song(), next, bar));
    };
    editBar(9, {.lyrics = QStringLiteral("one")});
    // Bar 3 lies under the rest that starts in bar 2, so the chord makes that rest go.
    editBar(3, {.chordBars = QList{ChordBar{.lengthBeats = 4, .chord = QStringLiteral("C")}}});
    EXPECT_FALSE(doc.song()->bars[2]->multiRestCount.has_value());
    EXPECT_EQ(doc.song()->bars[0]->multiRestCount, 5); // now over bar 3's chord
    // Bar 9 is far from the rest in bar 0, so a clean-up around the edited bar alone would miss
    // it.
    editBar(9, {.lyrics = QStringLiteral("two")});
    EXPECT_FALSE(doc.song()->bars[0]->multiRestCount.has_value());
    EXPECT_EQ(doc.song()->bars[9]->lyrics, QStringLiteral("two"));
}

TEST(EditDocument, MovedBarsTakeEveryReferenceAlong) {
    EditDocument doc(emptySong(10));
    doc.setCurrentBar(7);
    // A reference to the document's own selection, so the checks after apply read the moved
    // values.
    Selection& s = doc.selection();
    s.chords = {{2, 1}, {5, 0}, {8, 2}};
    s.anchor = ChordRef{8, 2};
    s.bars = {4, 6, 9};
    s.repeatBars = {5};
    s.barline = 6;
    s.section = 3;
    s.marker = MarkerRef{9, MarkerKind::coda};
    s.note = NoteRef{5, 1};
    // Bars 5 and 6 deleted.
    EditOutcome o = EditOutcome::commit(doc.song(), false);
    // An empty result means the bar is gone, and a reference to it is dropped. Bars 0 to 4 keep
    // their index, and bars from 7 on move down by two, so 7 becomes 5 and 9 becomes 7.
    o.barIndexMap = [](int bar) -> std::optional<int> {
        if (bar < 5) return bar;
        if (bar <= 6) return std::nullopt;
        return bar - 2;
    };
    doc.apply(o);
    EXPECT_EQ(doc.currentBar(), 5);
    EXPECT_EQ(s.chords, (QList<ChordRef>{{2, 1}, {6, 2}}));
    EXPECT_EQ(s.anchor, (ChordRef{6, 2}));
    EXPECT_EQ(s.bars, (QList<int>{4, 7}));
    EXPECT_TRUE(s.repeatBars.isEmpty());
    // The barline at bar 6 and the note in bar 5 stood on deleted bars, so these single references
    // become empty instead of moving to a neighbour.
    EXPECT_FALSE(s.barline.has_value());
    EXPECT_EQ(s.section, 3);
    EXPECT_EQ(s.marker, (MarkerRef{7, MarkerKind::coda}));
    EXPECT_FALSE(s.note.has_value());
}
