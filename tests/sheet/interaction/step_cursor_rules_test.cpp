// The step cursor's rules: stops per grid (with triplet members), the arrows at the song's ends and
// across bars, the resolved pitch in both clefs and both accidental schemes, the pending accidental
// of one position, the accidental cycle, Enter at the cursor and triplet entry member by member.

#include "sheet/interaction/step_cursor_rules.h"

#include "model/pitch.h"
#include "sheet/edit/edit_fixtures.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// Builds a song with one bar for each inner list, so an empty list gives an empty bar. Bar fields
// other than the notes keep their defaults.
SongPtr songOfNotes(QList<QList<Note>> perBar, SongFields fields = {}) {
    QList<BarPtr> bars;
    for (const QList<Note>& notes : perBar)
        bars << Bar::make({.notes = notes});
    return songWith(bars, std::move(fields));
}

// Computes the expected grid separately from the code under test. The small margin keeps the bar
// end out even if adding up the steps lands just below it. The step must be above 0, or the loop
// would not end.
QList<double> gridStops(double step, double end) {
    QList<double> out;
    for (double b = 0; b < end - 1e-9; b += step)
        out << b;
    return out;
}

} // namespace

// Stops are the grid points and the note starts, merged and sorted. The triplet's first member at
// 2 falls on a grid point and adds nothing, while the second at 2.667 becomes 256/96 and adds one
// stop. A bar index outside the song gives an empty list.
TEST(StepCursorStops, GridPointsBelowTheBarEndAndNoteStartsRoundedTo96ths) {
    const double tripletStart = 2.0 + 2.0 / 3.0;
    const SongPtr song = songOfNotes({{triplet(2.0, 2.0 / 3, 0), triplet(tripletStart, 2.0 / 3, 1)}, {}});
    struct Case {
        const char* what;
        int bar;
        double grid;
        QList<double> stops;
    };
    QList<double> quarterGrid = gridStops(0.25, 4);
    QList<double> withTriplet = gridStops(0.25, 4);
    withTriplet << 256.0 / 96.0;
    // The triplet stop was appended at the end, but stops are compared in ascending order.
    std::sort(withTriplet.begin(), withTriplet.end());
    const Case cases[] = {
        {"four subdivisions, no stop at 4", 1, 0.25, quarterGrid},
        {"a triplet member adds its rounded start", 0, 0.25, withTriplet},
        {"beats", 1, 1.0, {0, 1, 2, 3}},
        {"no grid: 0 and the note starts", 0, 0.0, {0, 2, 256.0 / 96.0}},
        {"grid wider than the bar", 1, 8.0, {0}},
    };
    for (const Case& c : cases) {
        const QList<double> got = cursorStops(*song, c.bar, c.grid);
        ASSERT_EQ(got.size(), c.stops.size()) << c.what;
        for (int i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.stops[i], 1e-12) << c.what << " #" << i;
    }
    EXPECT_TRUE(cursorStops(*song, 5, 0.25).isEmpty());
}

// The number of stops is bounded because positions are rounded to 96ths and each is kept once: a
// four-beat bar has at most 4 * 96 = 384, however fine the grid.
TEST(StepCursorStops, AHostileGridEndsAtOnce) {
    // A grid of a trillion subdivisions per beat once made the first arrow key loop for hours.
    const SongPtr song = emptySong(2);
    QElapsedTimer clock;
    clock.start();
    const QList<double> stops = cursorStops(*song, 0, 1e-12);
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(stops.size(), 4 * 96); // every 96th below the bar end, once each
    EXPECT_DOUBLE_EQ(cursorGridBeats(false, 1e12), 0.5) << "an unoffered grid counts as the default";
    EXPECT_DOUBLE_EQ(cursorGridBeats(false, 4), 0.25);
    // The first argument asks for the fine step, which is a quarter beat here although the grid
    // has only one subdivision per beat.
    EXPECT_DOUBLE_EQ(cursorGridBeats(true, 1), 0.25);
    const StepCursor moved = movedCursor(*song, {0, 0, 0}, +1, false, 0, 1e12);
    EXPECT_EQ(moved, (StepCursor{0, 0.5, 0}));
}

// A move takes either a column or a staff direction, with a grid of two subdivisions per beat.
// Columns go to the neighbouring stop and cross into the next bar when there is none left, and a
// hidden bar is entered like any other. At either end of the song the cursor is returned
// unchanged.
TEST(StepCursorMoves, ArrowsStopAtTheSongsEndsAndCrossOneBar) {
    QList<BarPtr> bars = emptyBars(3);
    // Bar 1 is hidden and holds a note after its last grid point.
    bars[1] = Bar::make({.notes = {note(3.75, 0.25)}, .hidden = true});
    const SongPtr song = songWith(bars);
    struct Case {
        const char* what;
        StepCursor from;
        int column;
        bool fine;
        int staff;
        StepCursor to;
    };
    const Case cases[] = {
        {"right at the last stop of the last bar stays", {2, 3.5, 0}, +1, false, 0, {2, 3.5, 0}},
        {"left at beat 0 of bar 0 stays", {0, 0, 3}, -1, false, 0, {0, 0, 3}},
        {"left from beat 0 lands on the hidden bar's last stop", {2, 0, 0}, -1, false, 0, {1, 3.75, 0}},
        {"right past the last stop enters the next bar", {0, 3.5, 0}, +1, false, 0, {1, 0, 0}},
        {"one grid step", {0, 1.0, 0}, +1, false, 0, {0, 1.5, 0}},
        {"Shift takes a quarter beat", {0, 1.0, 0}, +1, true, 0, {0, 1.25, 0}},
        {"left between stops", {0, 1.2, 0}, -1, false, 0, {0, 1.0, 0}},
        {"up one step", {0, 1.0, 11}, 0, false, +1, {0, 1.0, 12}},
        {"up at the top stays", {0, 1.0, 12}, 0, false, +1, {0, 1.0, 12}},
        {"down at the bottom stays", {0, 1.0, -10}, 0, false, -1, {0, 1.0, -10}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(movedCursor(*song, c.from, c.column, c.fine, c.staff, 2.0), c.to) << c.what;

    StepCursor up{0, 0, 0};
    // Thirty steps up from 0 end at 12, so repeated key presses do not build up beyond the limit.
    for (int i = 0; i < 30; ++i)
        up = movedCursor(*song, up, 0, false, +1, 2.0);
    EXPECT_EQ(up.step, 12);
}

// The cursor may stand higher than the pitches go: in the treble clef steps above 8 sound like
// step 8, and in the bass clef the limit is 9. The chord at the beat and the key then alter the
// natural pitch, the key only when accidentals are key-based.
TEST(StepCursorPitch, ResolvedByClefKeyChordAndThePendingAccidental) {
    const SongPtr treble = emptySong(2);
    const SongPtr bass = emptySong(2, {.clef = Clef::bass});
    const SongPtr twoSharps = emptySong(2, {.keySigSharps = 2});
    const SongPtr underC7 = songWithBar(2, 0, Bar{.chordBars = {chordAt("C7", 0, 4)}});
    const SongPtr underNoChord = songWithBar(2, 0, Bar{.chordBars = {chordAt("N.C.", 0, 4)}});
    struct Case {
        const char* what;
        SongPtr song;
        int step;
        bool keyBased;
        int pitch;
    };
    const Case cases[] = {
        {"step 12 takes the pitch of step 8 (C6)", treble, 12, true, 84},
        {"treble middle line B4", treble, 0, true, 71},
        {"bottom limit", treble, -10, true, midiFromStaffStep(-10)},
        {"bass clef step 0 is D3", bass, 0, true, 50},
        {"bass clef clamps at step 9", bass, 12, true, midiFromStaffStep(9, 12)},
        {"two sharps, key-based: F#5", twoSharps, 4, true, 78},
        {"two sharps, chord-based: F5", twoSharps, 4, false, 77},
        {"B under C7 becomes the chord's Bb", underC7, 0, true, 70},
        {"N.C. is no chord", underNoChord, 0, true, 71},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolvePlacedPitch(*c.song, 0, c.step, 1.0, c.keyBased, std::nullopt), c.pitch) << c.what;

    // A pending sharp applies to its own position only.
    const std::optional<PendingAccidental> sharp = PendingAccidental{+1, 0, 1.0, 2};
    // D has no sharp in this key, so the pending sharp gives 74 + 1 = 75. Bar, step and beat must
    // all match, the beat with a small tolerance: 1.00005 still counts as 1.0.
    EXPECT_EQ(resolvePlacedPitch(*twoSharps, 0, 2, 1.0, true, sharp), 75); // D5 + 1
    EXPECT_EQ(resolvePlacedPitch(*twoSharps, 0, 2, 1.00005, true, sharp), 75);
    EXPECT_EQ(resolvePlacedPitch(*twoSharps, 0, 2, 1.5, true, sharp), 74) << "another beat of the bar";
    EXPECT_EQ(resolvePlacedPitch(*twoSharps, 0, 3, 1.0, true, sharp), 76) << "another step";
    EXPECT_EQ(resolvePlacedPitch(*twoSharps, 1, 2, 1.0, true, sharp), 74) << "another bar";
}

// Each call takes the pending accidental and returns the next one, along with the position it
// belongs to and the pitch to sound. From none the order is sharp, flat, natural, then sharp
// again. In D major the first sharp would repeat the F sharp the key already gives, so it is
// skipped.
TEST(StepCursorAccidental, CyclesAndSkipsTheOneThatChangesNothing) {
    const SongPtr plain = emptySong(1);
    const SongPtr twoSharps = emptySong(1, {.keySigSharps = 2});
    const StepCursor c{0, 1.0, 4}; // F5
    std::optional<PendingAccidental> pending;
    QList<int> seen;
    for (int i = 0; i < 4; ++i) {
        const AccidentalCycle next = cycledCursorAccidental(*plain, c, true, pending);
        EXPECT_EQ(next.pending.bar, 0);
        EXPECT_EQ(next.pending.step, 4);
        EXPECT_DOUBLE_EQ(next.pending.beat, 1.0);
        EXPECT_EQ(next.auditionPitch, 77 + next.pending.accidental);
        seen << next.pending.accidental;
        // The result is fed back as the pending accidental, which is what moves the cycle on. A
        // pending 0 is a chosen natural and not the same as no accidental.
        pending = next.pending;
    }
    EXPECT_EQ(seen, (QList<int>{+1, -1, 0, +1}));

    // F is already sharp in D major: none goes straight to flat.
    EXPECT_EQ(cycledCursorAccidental(*twoSharps, c, true, std::nullopt).pending.accidental, -1);
    // Flat then natural (the F natural differs from the key's F#).
    EXPECT_EQ(
        cycledCursorAccidental(*twoSharps, c, true, PendingAccidental{-1, 0, 1.0, 4}).pending.accidental, 0);
    // A pending accidental of another position counts as none.
    EXPECT_EQ(cycledCursorAccidental(*plain, c, true, PendingAccidental{-1, 0, 2.0, 4}).pending.accidental,
              +1);
}

// Enter looks for an entry starting within 0.01 beat of the cursor. On a note at the same step it
// selects and resizes, on another step or a rest it replaces, and on a free beat it places.
// Triplet members are not resized, since their length belongs to the triplet.
TEST(StepCursorEnter, PlacesSelectsOrReplacesAtTheCursor) {
    const SongPtr song =
        songOfNotes({{note(0, 1, 71), rest(1, 1), note(2, 1, 74), triplet(3, 1.0 / 3, 0, 71)}, {}});
    struct Case {
        const char* what;
        StepCursor cursor;
        double value;
        CursorEnterPlan::Kind kind;
        int index;
        std::optional<double> resize;
    };
    const Case cases[] = {
        {"same step: select and resize", {0, 0, 0}, 0.5, CursorEnterPlan::Kind::select, 0, 0.5},
        {"another step: replace", {0, 0, 2}, 0.5, CursorEnterPlan::Kind::replace, 0, std::nullopt},
        {"a rest: replace", {0, 1, 0}, 1, CursorEnterPlan::Kind::replace, 0, std::nullopt},
        {"within 0.01 beat counts", {0, 2.005, 2}, 1, CursorEnterPlan::Kind::select, 2, 1.0},
        {"a triplet member on its step: select without resize",
         {0, 3, 0},
         1,
         CursorEnterPlan::Kind::select,
         3,
         std::nullopt},
        {"a triplet member, other step, value not its base: select",
         {0, 3, 2},
         1,
         CursorEnterPlan::Kind::select,
         3,
         std::nullopt},
        {"a triplet member, other step, its base value: replace in place",
         {0, 3, 2},
         0.5,
         CursorEnterPlan::Kind::replace,
         0,
         std::nullopt},
        {"a free beat: place", {1, 1, 0}, 1, CursorEnterPlan::Kind::place, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const CursorEnterPlan p = planCursorEnter(*song, c.cursor, c.value, true, std::nullopt);
        EXPECT_EQ(p.kind, c.kind) << c.what;
        // Index and resize are compared for selections only; the 0 in the other rows is a filler.
        if (c.kind == CursorEnterPlan::Kind::select) {
            EXPECT_EQ(p.noteIndex, c.index) << c.what;
            EXPECT_EQ(p.resizeTo, c.resize) << c.what;
        }
    }
    // The member lasts 1/3 beat, and 1/3 * 3/2 = 0.5 is its base value. Entering that value on
    // another step keeps length, ratio and slot and changes only the pitch, here to the D at 74.
    const CursorEnterPlan inPlace = planCursorEnter(*song, {0, 3, 2}, 0.5, true, std::nullopt);
    EXPECT_EQ(inPlace.note.tupletRatio, 3);
    EXPECT_EQ(inPlace.note.tupletIndex, 0);
    EXPECT_DOUBLE_EQ(inPlace.note.lengthBeats, 1.0 / 3);
    EXPECT_EQ(inPlace.note.pitchMidi, 74);

    // The placed note carries the pending accidental as its forced accidental.
    const CursorEnterPlan placed = planCursorEnter(*song, {1, 1, 2}, 1, true, PendingAccidental{-1, 1, 1, 2});
    // Step 2 is D at 74, lowered by the pending flat to 73. The cursor then moves on by the value,
    // from beat 1 to 2.
    EXPECT_EQ(placed.note.pitchMidi, 73);
    EXPECT_EQ(placed.note.forcedAcc, -1);
    EXPECT_EQ(placed.cursor, (StepCursor{1, 2, 2}));
}

// Enter moves the cursor to the end of the placed note. Unlike the arrows it passes over a hidden
// bar, so 3.5 + 0.5 = 4 in bar 0 leads to bar 2. In the last bar it stays just inside the end.
TEST(StepCursorEnter, TheCursorBehindANoteAtTheBarAndSongEnd) {
    QList<BarPtr> bars = emptyBars(4);
    bars[1] = Bar::make({.hidden = true});
    const SongPtr song = songWith(bars);
    EXPECT_EQ(planCursorEnter(*song, {0, 3.5, 1}, 0.5, true, std::nullopt).cursor, (StepCursor{2, 0, 1}))
        << "past the bar end: the next bar that is not hidden";
    const std::optional<StepCursor> last =
        planCursorEnter(*song, {3, 3.5, 1}, 0.5, true, std::nullopt).cursor;
    ASSERT_TRUE(last);
    EXPECT_EQ(last->bar, 3);
    EXPECT_NEAR(last->beat, 4 - 1e-4, 1e-12);

    // Without any notes there is no position to return. Otherwise the last bar that has notes
    // counts, and the cursor goes to the latest end there: 1 + 2 = 3 in bar 1, past which only an
    // empty bar follows.
    EXPECT_FALSE(lastManualNoteCursor(*song));
    const SongPtr withNotes =
        songOfNotes({{note(0, 2), note(1, 1)}, {note(0, 1), note(1, 2), note(2, 1)}, {}});
    EXPECT_EQ(lastManualNoteCursor(*withNotes), (StepCursor{1, 3, 0})) << "the first of equal ends";
}

// The planner does not change the triplet it is given, so the test sets the filled slots by hand
// between the calls. The slots have to match what was placed, because the next member goes to the
// first free one.
TEST(StepCursorTriplets, MembersFillTheTripletAndTheCursorFollows) {
    const SongPtr song = emptySong(2);
    TripletUnderConstruction t;
    EXPECT_EQ(planTripletEnter(*song, {0, 3, 0}, 1, t, 71).kind, TripletEnterPlan::Kind::nothing)
        << "3 + 2 exceeds the bar";

    TripletEnterPlan p = planTripletEnter(*song, {0, 2, 1}, 1, t, 72);
    ASSERT_EQ(p.kind, TripletEnterPlan::Kind::place);
    EXPECT_TRUE(p.startsTriplet);
    EXPECT_DOUBLE_EQ(p.note.startBeat, 2);
    EXPECT_DOUBLE_EQ(p.note.lengthBeats, 2.0 / 3);
    EXPECT_EQ(p.note.tupletIndex, 0);
    EXPECT_EQ(p.note.pitchMidi, 72);
    EXPECT_EQ(p.next->bar, 0);
    EXPECT_NEAR(p.next->beat, 2 + 2.0 / 3, 1e-12);
    EXPECT_EQ(p.next->step, 1);

    // The fields are bar, start beat, filled slots and base value. With base value 1 the slots lie
    // 2/3 beat apart, whatever value is passed to the call.
    t = {0, 2, {0}, 1};
    p = planTripletEnter(*song, *p.next, 0.25, t, 72); // the triplet keeps its own base value
    EXPECT_EQ(p.slot, 1);
    EXPECT_NEAR(p.note.startBeat, 2 + 2.0 / 3, 1e-12);
    EXPECT_FALSE(p.completes);
    EXPECT_NEAR(p.next->beat, 2 + 4.0 / 3, 1e-12);

    t = {0, 2, {0, 1}, 1};
    p = planTripletEnter(*song, *p.next, 1, t, 72);
    EXPECT_EQ(p.slot, 2);
    EXPECT_NEAR(p.note.startBeat, 2 + 4.0 / 3, 1e-12);
    EXPECT_TRUE(p.completes);
    EXPECT_NEAR(p.next->beat, 4 - 1e-4, 1e-12) << "the triplet's end, clamped into the bar";
    // The triplet ends at 2 + 2 = 4, the bar end, and the cursor still stays in bar 0 although
    // another bar follows. After an ordinary note it would have moved on.
    EXPECT_EQ(p.next->bar, 0);

    // A gap left by a removal is filled first; a triplet of another bar is dropped for a new one.
    t = {0, 0, {0, 2}, 1};
    p = planTripletEnter(*song, {0, 0, 0}, 1, t, 72);
    EXPECT_EQ(p.slot, 1);
    EXPECT_TRUE(p.completes);
    // Filling the gap completes the triplet, so the cursor goes to its end at 0 + 2 and not to the
    // slot after the gap, which is already taken.
    EXPECT_NEAR(p.next->beat, 2, 1e-12);
    p = planTripletEnter(*song, {1, 0, 0}, 1, TripletUnderConstruction{0, 0, {0}, 1}, 72);
    EXPECT_TRUE(p.startsTriplet);
    EXPECT_TRUE(p.resetOtherBar);
}
