// The selected note moved by the arrows, committed and resized: triplet groups move whole in time,
// tied partners follow in pitch (also across the barline), forced accidentals go with a pitch move,
// time moves stay in the bar, Enter cuts what the note overlaps, and a resize with little room.

#include "sheet/interaction/note_move_rules.h"

#include "sheet/edit/edit_fixtures.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

SongPtr barsWithNotes(QList<QList<Note>> perBar, SongFields fields = {}) {
    QList<BarPtr> bars;
    for (const QList<Note>& notes : perBar)
        bars << Bar::make({.notes = notes});
    return songWith(bars, std::move(fields));
}

QList<int> pitches(const QList<Note>& notes) {
    QList<int> out;
    for (const Note& n : notes)
        out << n.pitchMidi.value_or(-1);
    return out;
}

} // namespace

TEST(NoteMove, ATripletMovesWholeInTimeAndKeepsInsideTheBar) {
    const double m = 2.0 / 3;
    const SongPtr song =
        barsWithNotes({{triplet(2, m, 0, 71), triplet(2 + m, m, 1, 72), triplet(2 + 2 * m, m, 2, 74)}});
    // One grid step left from the middle member moves all three by the same delta.
    std::optional<NoteMoveResult> r = moveSelectedNote(*song, {0, 1}, 0, false, -0.5, true);
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->bars[0]->notes[0].startBeat, 1.5, 1e-9);
    EXPECT_NEAR(r->bars[0]->notes[1].startBeat, 1.5 + m, 1e-9);
    EXPECT_NEAR(r->bars[0]->notes[2].startBeat, 1.5 + 2 * m, 1e-9);
    EXPECT_EQ(pitches(r->bars[0]->notes), (QList<int>{71, 72, 74}));
    EXPECT_EQ(r->selected, (NoteRef{0, 1}));
    EXPECT_FALSE(r->auditionPitch);
    EXPECT_FALSE(moveSelectedNote(*song, {0, 1}, 0, false, 0.5, true)) << "already at the bar end: ignored";
    // A step right that would leave the bar is cut to the bar's end.
    const SongPtr left = songWith(r->bars);
    r = moveSelectedNote(*left, {0, 2}, 0, false, 1.0, true);
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->bars[0]->notes[0].startBeat, 2, 1e-9);
    EXPECT_NEAR(r->bars[0]->notes[2].startBeat + m, 4, 1e-9);

    // Up moves only the selected member; Shift+Option moves every member's pitch.
    r = moveSelectedNote(*song, {0, 1}, +1, false, 0, true);
    ASSERT_TRUE(r);
    EXPECT_EQ(pitches(r->bars[0]->notes), (QList<int>{71, 74, 74}));
    EXPECT_EQ(r->auditionPitch, 74);
    r = moveSelectedNote(*song, {0, 1}, +1, true, 0, true);
    ASSERT_TRUE(r);
    EXPECT_EQ(pitches(r->bars[0]->notes), (QList<int>{72, 74, 76}));
}

TEST(NoteMove, TiedPartnersFollowAPitchMoveAcrossTheBarline) {
    const SongPtr song =
        barsWithNotes({{note(0, 2, 67), note(2, 2, 67, BowToNext::tie)}, {note(0, 2, 67), note(2, 2, 60)}});
    std::optional<NoteMoveResult> r = moveSelectedNote(*song, {0, 1}, +1, false, 0, true);
    ASSERT_TRUE(r);
    EXPECT_EQ(pitches(r->bars[0]->notes), (QList<int>{67, 69}));
    EXPECT_EQ(pitches(r->bars[1]->notes), (QList<int>{69, 60}));
    EXPECT_EQ(r->bars[0]->notes[1].bowToNext, BowToNext::tie) << "the tie survives";

    // From the other end: the previous bar's tied note follows the first note of the bar.
    r = moveSelectedNote(*song, {1, 0}, -1, false, 0, true);
    ASSERT_TRUE(r);
    EXPECT_EQ(pitches(r->bars[0]->notes), (QList<int>{67, 65}));
    EXPECT_EQ(r->bars[0]->notes[1].bowToNext, BowToNext::tie);

    // A tie inside the bar.
    const SongPtr inBar = barsWithNotes({{note(0, 1, 72, BowToNext::tie), note(1, 1, 72), note(2, 1, 72)}});
    r = moveSelectedNote(*inBar, {0, 0}, +1, false, 0, true);
    ASSERT_TRUE(r);
    EXPECT_EQ(pitches(r->bars[0]->notes), (QList<int>{74, 74, 72}));
}

TEST(NoteMove, PitchMovesDropAForcedAccidentalTimeMovesKeepIt) {
    Note sharp = note(1, 1, 73); // C#5 written as C with a forced sharp
    sharp.forcedAcc = 1;
    const SongPtr song = barsWithNotes({{sharp}});
    std::optional<NoteMoveResult> r = moveSelectedNote(*song, {0, 0}, +1, false, 0, true);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->bars[0]->notes[0].forcedAcc);
    EXPECT_EQ(r->bars[0]->notes[0].pitchMidi, 74);
    r = moveSelectedNote(*song, {0, 0}, 0, false, 0.5, true);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->bars[0]->notes[0].forcedAcc, 1);
    EXPECT_DOUBLE_EQ(r->bars[0]->notes[0].startBeat, 1.5);

    Note top = note(0, 1, 84); // C6, the highest step of the treble clef
    top.forcedAcc = 0;
    r = moveSelectedNote(*barsWithNotes({{top}}), {0, 0}, +1, false, 0, true);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->bars[0]->notes[0].pitchMidi, 84) << "the limit keeps the pitch";
    EXPECT_FALSE(r->bars[0]->notes[0].forcedAcc);
}

TEST(NoteMove, ATimeMoveStaysInTheBarAndSortsTheNotes) {
    const SongPtr song = barsWithNotes({{note(1, 1, 71), note(3, 1, 72)}});
    EXPECT_FALSE(moveSelectedNote(*song, {0, 1}, 0, false, 0.5, true)) << "no room: no move";
    std::optional<NoteMoveResult> r = moveSelectedNote(*song, {0, 0}, 0, false, 1.5, true);
    ASSERT_TRUE(r);
    EXPECT_EQ(spans(r->bars[0]->notes), (QList<std::pair<double, double>>{{2.5, 1}, {3, 1}}))
        << "overlaps stay until Enter";
    r = moveSelectedNote(*song, {0, 1}, 0, false, -3.5, true);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->selected, (NoteRef{0, 0})) << "the moved note is found again after sorting";
    EXPECT_DOUBLE_EQ(r->bars[0]->notes[0].startBeat, 0);
    EXPECT_FALSE(moveSelectedNote(*song, {0, 7}, 1, false, 0, true));
    EXPECT_FALSE(moveSelectedNote(*song, {3, 0}, 1, false, 0, true));
}

TEST(NoteCommit, CutsWhatTheNoteOverlapsAndPutsTheCursorBehindIt) {
    // The note moved onto its neighbour: Enter cuts the neighbour.
    const SongPtr song = barsWithNotes({{note(0, 1, 71), note(0.5, 1, 74), note(3, 1, 76)}, {}});
    const NoteCommitResult r = commitSelectedNote(*song, {0, 1});
    ASSERT_TRUE(r.bars);
    EXPECT_EQ(spans((*r.bars)[0]->notes), (QList<std::pair<double, double>>{{0, 0.5}, {0.5, 1}, {3, 1}}));
    EXPECT_EQ(r.selected, (NoteRef{0, 1}));
    EXPECT_EQ(r.cursor, (StepCursor{0, 1.5, 2}));

    // Nothing overlapped: the bar stays; the last note of the bar sends the cursor to the next bar.
    const NoteCommitResult clean = commitSelectedNote(*song, {0, 2});
    EXPECT_FALSE(clean.bars);
    EXPECT_EQ(clean.cursor, (StepCursor{1, 0, 3})); // E5
    EXPECT_FALSE(commitSelectedNote(*song, {0, 9}).cursor);
}

TEST(NoteResize, TakesTheValueWithinTheRoomToTheBarEnd) {
    const double m = 1.0 / 6; // the room behind the last note
    const SongPtr song = barsWithNotes({{note(0, 1), note(2, 1), note(4 - m, m / 2)}});
    struct Case {
        const char* what;
        int index;
        double length;
        std::optional<double> got;
    };
    const Case cases[] = {
        {"a half note", 0, 2, 2.0},
        {"cut to the room", 1, 4, 2.0},
        {"at least a quarter beat", 0, 0.125, 0.25},
        {"unchanged", 0, 1, std::nullopt},
        {"less room than a quarter beat: the room", 2, 0.25, m},
        {"less room than a quarter beat, asked shorter: still the room", 2, 0.0625, m},
    };
    for (const Case& c : cases) {
        const std::optional<Note> r = resizedNote(*song, {0, c.index}, c.length);
        ASSERT_EQ(r.has_value(), c.got.has_value()) << c.what;
        if (r) {
            EXPECT_NEAR(r->lengthBeats, *c.got, 1e-12) << c.what;
            EXPECT_LE(r->startBeat + r->lengthBeats, 4 + 1e-9) << c.what;
        }
    }
    // A note reaching the bar end has no room: nothing.
    EXPECT_FALSE(resizedNote(*barsWithNotes({{note(4 - 5e-5, 5e-5)}}), {0, 0}, 1));
}

TEST(BowTarget, TheSelectedNoteElseTheNoteUnderTheCursor) {
    const SongPtr song = barsWithNotes({{note(0, 2, 71), note(2, 1, 72)}, {}});
    std::optional<BowTarget> t = bowTargetOf(*song, NoteRef{0, 1}, StepCursor{0, 0, 0});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->note, 1);
    EXPECT_DOUBLE_EQ(t->beat, 2);
    t = bowTargetOf(*song, std::nullopt, StepCursor{0, 1.5, 0});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->note, 0);
    t = bowTargetOf(*song, NoteRef{0, 5}, StepCursor{1, 1, 0});
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->note);
    EXPECT_EQ(t->bar, 1);
    EXPECT_FALSE(bowTargetOf(*song, std::nullopt, std::nullopt));
    EXPECT_FALSE(bowTargetOf(*song, std::nullopt, StepCursor{4, 0, 0}));
}
