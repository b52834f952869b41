// Manual notes: overlap cuts, the tied split across the barline, dotting, clamps, the forced
// accidental cycle, ties, chord bows, removal with the triplet refill.
#include "sheet/edit/note_ops.h"

#include "edit_fixtures.h"
#include "model/pitch.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

using Spans = QList<std::pair<double, double>>;

// A placed note cuts what it overlaps. A note of 0 to 4 with 1 to 2 placed on it leaves a head of
// 0 to 1 and a tail of 2 to 4. A remaining head of 0.2 beats is below the quarter-beat minimum and
// goes.
TEST(NoteOps, OverlapCuts) {
    const double third = 2.0 / 3.0;
    // The group fills beats 0 to 2 with members of two thirds. A plain note at 1.5 overlaps only
    // the last one, from about 1.33, yet the whole group goes, since a triplet is not left with a
    // gap. A triplet member placed on its own slot replaces just that slot.
    const QList<Note> tripletGroup{triplet(0, third, 0), triplet(third, third, 1),
                                   triplet(2 * third, third, 2)};
    const struct {
        const char* name;
        QList<Note> existing;
        Note placed;
        Spans expected;
    } rows[] = {
        {"spanned note keeps head and tail", {note(0, 4)}, note(1, 1), {{0, 1}, {1, 1}, {2, 2}}},
        {"note ending inside keeps its head", {note(0, 2)}, note(1, 1), {{0, 1}, {1, 1}}},
        {"head under a quarter disappears", {note(0, 1)}, note(0.2, 1), {{0.2, 1}}},
        {"note starting inside keeps its tail", {note(0.5, 2)}, note(0, 1), {{0, 1}, {1, 1.5}}},
        {"same start is replaced", {note(0, 1)}, note(0, 2), {{0, 2}}},
        {"note wholly inside goes", {note(0.5, 0.5), note(3, 1)}, note(0, 2), {{0, 2}, {3, 1}}},
        {"touching notes stay", {note(0, 1), note(2, 2)}, note(1, 1), {{0, 1}, {1, 1}, {2, 2}}},
        {"a touched triplet goes whole", tripletGroup, note(1.5, 0.5), {{1.5, 0.5}}},
        {"a member of its own group replaces only its slot",
         tripletGroup,
         triplet(third, third, 1),
         {{0, third}, {third, third}, {2 * third, third}}},
    };
    for (const auto& row : rows) {
        const QList<Note> out = notesWithOverlapCut(row.existing, row.placed);
        ASSERT_EQ(out.size(), row.expected.size()) << row.name;
        for (int i = 0; i < out.size(); ++i) {
            EXPECT_NEAR(out[i].startBeat, row.expected[i].first, 1e-9) << row.name << " #" << i;
            EXPECT_NEAR(out[i].lengthBeats, row.expected[i].second, 1e-9) << row.name << " #" << i;
        }
        // The placed note must come out exactly as given, pitch and other fields included, which
        // the span checks above would not notice.
        EXPECT_TRUE(out.contains(row.placed)) << row.name;
    }
}

// Both pieces of a split note keep pitch, slur and accidental; only start and length differ. The
// placed note sits between them at index 1, so the pieces are at 0 and 2.
TEST(NoteOps, CutPiecesKeepTheirOtherFields) {
    const Note old{
        .startBeat = 0, .lengthBeats = 4, .pitchMidi = 66, .bowToNext = BowToNext::slur, .forcedAcc = 1};
    const QList<Note> out = notesWithOverlapCut({old}, note(1, 1, 60));
    EXPECT_EQ(out[0], old.copyWith({.lengthBeats = 1}));
    EXPECT_EQ(out[2], old.copyWith({.lengthBeats = 2, .startBeat = 2}));
}

// A note that crosses the barline is split into a head and a tail, and each part needs a quarter
// beat. From 3.75, a length of 0.5 gives 0.25 on both sides and a tie. A length of 0.45 leaves a
// tail of 0.2, so only the head is written, without a bow. A head of 0.2 stops the whole
// placement, although the rest of the note would fit the next bar.
TEST(NoteOps, PlacingRunsPastTheBarEnd) {
    const struct {
        const char* name;
        Note placed;
        bool nextHidden;
        int barCount;
        Spans bar0, bar1;
        BowToNext headBow;
    } rows[] = {
        {"quarter head and tail make a tied pair",
         note(3.75, 0.5),
         false,
         2,
         {{3.75, 0.25}},
         {{0, 0.25}},
         BowToNext::tie},
        {"short tail is cut off", note(3.75, 0.45), false, 2, {{3.75, 0.25}}, {}, BowToNext::none},
        {"hidden next bar cuts at the bar end", note(2, 4), true, 2, {{2, 2}}, {}, BowToNext::none},
        {"last bar cuts at the bar end", note(2, 4), false, 1, {{2, 2}}, {}, BowToNext::none},
        {"head under a quarter places nothing", note(3.8, 1), false, 2, {}, {}, BowToNext::none},
    };
    for (const auto& row : rows) {
        QList<BarPtr> bars = emptyBars(row.barCount);
        if (row.nextHidden) bars[1] = Bar::make({.hidden = true});
        EditDocument doc(songWith(bars));
        doc.apply(placeNoteInBar(*doc.song(), 0, row.placed));
        EXPECT_EQ(spans(doc.song()->bars[0]->notes), row.bar0) << row.name;
        // The row with a single bar has no bar 1 to look at.
        if (row.barCount > 1) {
            EXPECT_EQ(spans(doc.song()->bars[1]->notes), row.bar1) << row.name;
        }
        if (!row.bar0.isEmpty()) {
            EXPECT_EQ(doc.song()->bars[0]->notes.last().bowToNext, row.headBow) << row.name;
        }
        // A split writes into two bars but must cost one undo step at most, so that a single undo
        // removes head and tail together. The row that places nothing adds none.
        EXPECT_LE(doc.undoStack().size(), 1) << row.name;
    }
}

// The note of 2.5 beats at beat 3 leaves 1 beat in the first bar and a tail of 1.5 in the second.
// Chords in both bars have to follow that split, and the second bar has its notation turned off
// beforehand.
TEST(NoteOps, TiedSplitCarriesTheChordAndShowsTheNextBarsNotes) {
    QList<BarPtr> bars = emptyBars(2);
    bars[0] = Bar::make({.chordBars = {chordAt("C", 0, 2), chordAt("F", 2, 2)}});
    bars[1] = Bar::make({.chordBars = {chordAt("G", 0, 1), chordAt("A", 1, 2), chordAt("B", 3, 1)},
                         .showNotation = BarShowNotation::off});
    EditDocument doc(songWith(bars));
    doc.apply(placeNoteInBar(*doc.song(), 0, note(3, 2.5, 64)));
    const Song& s = *doc.song();
    EXPECT_EQ(doc.undoStack().size(), 1);
    EXPECT_EQ(s.bars[0]->notes, (QList<Note>{note(3, 1, 64, BowToNext::tie)}));
    EXPECT_EQ(s.bars[1]->notes, (QList<Note>{note(0, 1.5, 64)}));
    // The F under the head keeps sounding to the tail's end; C is untouched.
    EXPECT_EQ(spans(s.bars[0]->chordBars), (Spans{{0, 2}, {2, 3.5}}));
    // Behind the tail: G is covered and goes, A keeps its part after the tail, B is untouched.
    EXPECT_EQ(spans(s.bars[1]->chordBars), (Spans{{1.5, 1.5}, {3, 1}}));
    EXPECT_EQ(s.bars[1]->chordBars[0].chord, QStringLiteral("A"));
    // Placing the tail switches the bar's notation on, so that the second half of the tie can be
    // seen.
    EXPECT_EQ(s.bars[1]->showNotation, BarShowNotation::on);
}

TEST(NoteOps, TiedTailEndsAtTheNextBarsEnd) {
    // Five beats from beat 3 of a 4/4 bar into a 3/4 bar: the tail fills the 3/4 bar and no more.
    QList<BarPtr> bars{Bar::make({.chordBars = {chordAt("C", 0, 4)}}),
                       Bar::make({.timeSigNumerator = 3, .timeSigDenominator = 4})};
    // After the head takes 1 beat, 4 are left, but the next bar holds 3. The remaining beat is
    // dropped and not carried into a further bar.
    const EditOutcome o = placeNoteInBar(*songWith(bars), 0, note(3, 5, 60));
    EXPECT_EQ(spans(o.song->bars[0]->notes), (Spans{{3, 1}}));
    EXPECT_EQ(spans(o.song->bars[1]->notes), (Spans{{0, 3}}));
    // The chord is lengthened by the clamped tail, 4 plus 3, and not by the 4 beats that were
    // asked for.
    EXPECT_EQ(spans(o.song->bars[0]->chordBars), (Spans{{0, 7}}));
}

// Chord slots are cut from the front up to the tail end. A spans 1 to 2.125, so a cut at 2 leaves
// 0.125 and a cut at 1.5 leaves 0.625. That piece still overlaps B by 0.125, as it did in the
// input: the cut does not touch slot ends.
TEST(NoteOps, ChordSlotsBehindATail) {
    const QList<ChordBar> chords{chordAt("G", 0, 1), chordAt("A", 1, 1.125), chordAt("B", 2, 2)};
    const QList<ChordBar> out = chordBarsAfterCrossBarCut(chords, 2.0);
    // A's part after the tail is under a quarter: it goes; B starts at the tail end and stays.
    EXPECT_EQ(spans(out), (Spans{{2, 2}}));
    EXPECT_EQ(spans(chordBarsAfterCrossBarCut(chords, 1.5)), (Spans{{1.5, 0.625}, {2, 2}}));
}

// Rests are cut at the bar end instead of being split into a tied pair, so the next bar stays
// empty.
TEST(NoteOps, RestsRunningPastTheBarEnd) {
    EditDocument doc(emptySong(2));
    doc.apply(placeNoteInBar(*doc.song(), 0, rest(3, 2)));
    EXPECT_EQ(spans(doc.song()->bars[0]->notes), (Spans{{3, 1}}));
    EXPECT_TRUE(doc.song()->bars[1]->notes.isEmpty());

    // Only 0.05 beats fit before the bar end, too little for a rest, so the song is left alone.
    const EditOutcome tiny = placeNoteInBar(*doc.song(), 1, rest(3.95, 1));
    EXPECT_FALSE(tiny.changesSong());
}

// Placing a note clears selected chords and bars. With the last argument set, the outcome also
// carries an effect that selects the new note when it is applied. The note at beat 1 sorts between
// those at 0 and 2, hence index 1.
TEST(NoteOps, PlacementClearsChordsAndOptionallySelectsTheNote) {
    EditDocument doc(songWithBar(2, 1, {.notes = {note(0, 1), note(2, 1)}}));
    doc.selection().chords = {{0, 0}};
    doc.selection().anchor = ChordRef{0, 0};
    doc.selection().bars = {1};
    const EditOutcome o = placeNoteInBar(*doc.song(), 1, note(1, 1), true);
    ASSERT_NE(o.effect<NotePlacedAsAnchor>(), nullptr);
    doc.apply(o);
    EXPECT_FALSE(doc.selection().hasChordsOrBars());
    EXPECT_EQ(doc.selection().note, (NoteRef{1, 1}));
    EXPECT_EQ(doc.currentBar(), 1);

    // Without that argument the note selection stays, while the current bar still follows the
    // placement into bar 0.
    doc.selection().note = NoteRef{1, 2};
    doc.apply(placeNoteInBar(*doc.song(), 0, note(0, 1)));
    EXPECT_EQ(doc.selection().note, (NoteRef{1, 2})); // left as it was
    EXPECT_EQ(doc.currentBar(), 0);
}

// Dotting multiplies the length by 1.5, and a dotted length is divided again: 2 becomes 3, 3
// becomes 2. The bar end limits the result: from 2.75 a length of 1.5 would reach 4.25, so 1.25 is
// written. A half note at beat 2 already fills its bar, so the limit leaves nothing to change.
TEST(NoteOps, Dotting) {
    const struct {
        const char* name;
        Note target;
        std::optional<double> length; // none: nothing changes
    } rows[] = {
        {"half becomes dotted half", note(0, 2), 3},
        {"dotted half becomes half", note(0, 3), 2},
        {"dotted eighth becomes eighth", note(0, 0.75), 0.5},
        {"sixteenth is too short", note(0, 0.25), std::nullopt},
        {"capped at the bar end", note(2.75, 1), 1.25},
        {"no room left", note(2, 2), std::nullopt},
        {"triplet members are not dotted", triplet(0, 2.0 / 3.0, 0), std::nullopt},
    };
    for (const auto& row : rows) {
        EditDocument doc(songWithBar(1, 0, {.notes = {row.target}}));
        const EditOutcome o = dotNote(*doc.song(), {.selected = NoteRef{0, 0}});
        ASSERT_EQ(o.changesSong(), row.length.has_value()) << row.name;
        if (!row.length) continue;
        doc.apply(o);
        EXPECT_DOUBLE_EQ(doc.song()->bars[0]->notes[0].lengthBeats, *row.length) << row.name;
        // Dotting a selected note keeps it selected after the outcome is applied.
        EXPECT_EQ(doc.selection().note, (NoteRef{0, 0})) << row.name;
    }
}

// The step cursor wins over the hovered note: the note at beat 1, the last one before the cursor,
// is dotted, and the hovered note at beat 3 keeps its length.
TEST(NoteOps, DottingTheNoteBeforeTheCursorMovesTheCursor) {
    const SongPtr song = songWithBar(1, 0, {.notes = {note(0, 1), note(1, 1, 72), note(3, 1)}});
    const EditOutcome o = dotNote(*song, {.cursor = std::pair{0, 2.5}, .hovered = NoteRef{0, 2}});
    ASSERT_TRUE(o.changesSong());
    EXPECT_EQ(spans(o.song->bars[0]->notes), (Spans{{0, 1}, {1, 1.5}, {3, 1}}));
    ASSERT_NE(o.effect<MoveStepCursor>(), nullptr);
    // Beat 2.5 is where the dotted note now ends, 1 plus 1.5. The outcome moves the cursor and
    // selects no note.
    EXPECT_DOUBLE_EQ(o.effect<MoveStepCursor>()->beat, 2.5);
    EXPECT_EQ(o.effect<NotePlacedAsAnchor>(), nullptr);
}

// Pitches outside the clef's range are pulled to its limit: 84 and 53 in the treble clef, 65 at
// the top of the bass clef. A forced accidental is dropped when the pitch had to move, because it
// belonged to the clicked pitch. A pitch exactly on the limit counts as inside and keeps it.
TEST(NoteOps, StaffClickPitchClamps) {
    const struct {
        const char* name;
        Clef clef;
        int pitch;
        std::optional<int> forcedAcc;
        int expectedPitch;
        std::optional<int> expectedAcc;
    } rows[] = {
        {"far above the treble staff", Clef::violin, midiFromStaffStep(12), std::nullopt, 84, std::nullopt},
        {"far below the treble staff", Clef::violin, midiFromStaffStep(-11), 1, 53, std::nullopt},
        {"inside the treble range", Clef::violin, 61, 1, 61, 1},
        {"far above the bass staff", Clef::bass, midiFromStaffStep(12), std::nullopt, 65, std::nullopt},
        {"top of the bass range", Clef::bass, 65, -1, 65, -1},
    };
    for (const auto& row : rows) {
        const SongPtr song = emptySong(1, {.clef = row.clef});
        Note clicked = note(0, 1, row.pitch);
        clicked.forcedAcc = row.forcedAcc;
        const EditOutcome o = addManualNote(*song, 0, clicked, false);
        ASSERT_TRUE(o.changesSong()) << row.name;
        const Note& placed = o.song->bars[0]->notes[0];
        EXPECT_EQ(placed.pitchMidi, row.expectedPitch) << row.name;
        EXPECT_EQ(placed.forcedAcc, row.expectedAcc) << row.name;
        // The pitch played back must be the clamped one, so that what is heard matches what was
        // written.
        ASSERT_NE(o.effect<AuditionPitch>(), nullptr) << row.name;
        EXPECT_EQ(o.effect<AuditionPitch>()->pitch, row.expectedPitch) << row.name;
    }
}

// The cycle runs sharp, flat, natural, and pitches are taken from the note's staff step, not from
// the previous pitch: B4 is 71, so sharp gives 72 and flat 70. The chord decides the step. Pitch
// 61 sits on C (60) under A, giving 59, 60, 61, but on D (62) under D flat, giving 63, 61, 62.
TEST(NoteOps, ForcedAccidentalCycle) {
    const struct {
        const char* name;
        Clef clef;
        const char* chord;
        int pitch;
        QList<int> cycle; // pitches after each press
        // A 0 here is a forced natural that is stored on the note, which differs from having no
        // forced accidental.
        QList<int> accidentals;
    } rows[] = {
        {"B4 in the treble clef", Clef::violin, "", 71, {72, 70, 71, 72}, {1, -1, 0, 1}},
        {"D3 in the bass clef", Clef::bass, "", 50, {51, 49, 50, 51}, {1, -1, 0, 1}},
        // C sharp under a chord spelt with sharps sits on C: sharp is its own pitch, so flat comes first.
        {"C sharp under A major", Clef::violin, "A", 61, {59, 60, 61}, {-1, 0, 1}},
        {"D flat under D flat major", Clef::violin, "Db", 61, {63, 61, 62}, {1, -1, 0}},
    };
    for (const auto& row : rows) {
        QList<BarPtr> bars{
            Bar::make({.chordBars = {chordAt(row.chord, 0, 4)}, .notes = {note(0, 1, row.pitch)}})};
        EditDocument doc(songWith(bars, {.clef = row.clef}));
        for (int i = 0; i < row.cycle.size(); ++i) {
            // Each press works on the song left by the one before, so the accidental stored there
            // decides the next step.
            const EditOutcome o = cycleForcedAccidental(*doc.song(), {.selected = NoteRef{0, 0}});
            ASSERT_TRUE(o.handled) << row.name;
            doc.apply(o);
            const Note& n = doc.song()->bars[0]->notes[0];
            EXPECT_EQ(n.pitchMidi, row.cycle[i]) << row.name << " press " << i;
            EXPECT_EQ(n.forcedAcc, row.accidentals[i]) << row.name << " press " << i;
        }
        EXPECT_EQ(doc.undoStack().size(), row.cycle.size()) << row.name;
    }
}

TEST(NoteOps, ForcedAccidentalTargets) {
    const SongPtr song = songWithBar(1, 0, {.notes = {note(0, 1), rest(1, 1)}});
    // The hovered note counts only outside note edit mode; without a target the cursor's accidental cycles.
    EXPECT_TRUE(cycleForcedAccidental(*song, {.hovered = NoteRef{0, 0}}).changesSong());
    // In note edit mode the hovered note is passed over and the cursor's accidental changes
    // through an effect. The call is handled although the song stays the same, so callers must not
    // read an unchanged song as an unhandled key.
    const EditOutcome inEditMode = cycleForcedAccidental(
        *song, {.hovered = NoteRef{0, 0}, .noteEditActive = true, .hasStepCursor = true});
    EXPECT_FALSE(inEditMode.changesSong());
    EXPECT_TRUE(inEditMode.handled);
    EXPECT_NE(inEditMode.effect<CycleCursorAccidental>(), nullptr);
    // Edit mode without a step cursor has neither a note nor a cursor to act on, so the call is
    // left unhandled.
    EXPECT_FALSE(cycleForcedAccidental(*song, {.noteEditActive = true}).handled);
    EXPECT_FALSE(cycleForcedAccidental(*song, {.selected = NoteRef{0, 1}}).handled); // a rest
    EXPECT_FALSE(cycleForcedAccidental(*song, {.selected = NoteRef{0, 5}}).handled);
}

// The following note decides the bow: equal pitch gives a tie, different pitch a slur. The last
// note of a bar looks to the first note of the next bar, and a second click takes an existing bow
// away.
TEST(NoteOps, TiesAndSlurs) {
    const struct {
        const char* name;
        QList<Note> bar0, bar1;
        double beat;
        BowToNext expected; // bow of the clicked note afterwards
    } rows[] = {
        {"same pitch gets a tie", {note(0, 2, 60), note(2, 2, 60)}, {}, 0.5, BowToNext::tie},
        {"different pitch gets a slur", {note(0, 2, 60), note(2, 2, 62)}, {}, 0.5, BowToNext::slur},
        {"an existing bow goes", {note(0, 2, 60, BowToNext::tie), note(2, 2, 60)}, {}, 0.5, BowToNext::none},
        {"across the barline", {note(0, 4, 60)}, {note(0, 1, 64)}, 1, BowToNext::slur},
        {"no follow note: the tie is cleaned away at once", {note(0, 4, 60)}, {}, 1, BowToNext::none},
    };
    for (const auto& row : rows) {
        EditDocument doc(songWith({Bar::make({.notes = row.bar0}), Bar::make({.notes = row.bar1})}));
        const EditOutcome o = toggleTieAt(*doc.song(), 0, row.beat);
        // The outcome counts as a change even in the last row, where the applied song ends without
        // a bow. This check therefore cannot replace the one on the bow below.
        ASSERT_TRUE(o.changesSong()) << row.name;
        doc.apply(o);
        EXPECT_EQ(doc.song()->bars[0]->notes[0].bowToNext, row.expected) << row.name;
    }
    // A rest cannot carry a bow, even with a note right after it.
    const SongPtr withRest = songWithBar(1, 0, {.notes = {rest(0, 1), note(1, 1)}});
    EXPECT_FALSE(toggleTieAt(*withRest, 0, 0.5).changesSong());
}

// Chord slots follow the same rule as notes, with equal chords tied and different ones slurred. A
// bow needs a real chord at both ends, so a rhythm slash, N.C. or a missing next slot leaves the
// call unhandled.
TEST(NoteOps, ChordBows) {
    const auto bars = [](QList<ChordBar> first, QList<ChordBar> second) {
        return songWith({Bar::make({.chordBars = first}), Bar::make({.chordBars = second})});
    };
    const struct {
        const char* name;
        SongPtr song;
        double beat;
        std::optional<BowToNext> expected; // none: refused
    } rows[] = {
        {"equal chords are tied", bars({chordAt("C", 0, 2), chordAt("C", 2, 2)}, {}), 1, BowToNext::tie},
        {"different chords are slurred", bars({chordAt("C", 0, 2), chordAt("F", 2, 2)}, {}), 1,
         BowToNext::slur},
        {"last slot bows to the next bar", bars({chordAt("C", 0, 4)}, {chordAt("C", 0, 4)}), 3,
         BowToNext::tie},
        {"no next slot", bars({chordAt("C", 0, 4)}, {}), 3, std::nullopt},
        {"on a rhythm slash", bars({chordAt("/", 0, 2), chordAt("C", 2, 2)}, {}), 1, std::nullopt},
        {"towards N.C.", bars({chordAt("C", 0, 2), chordAt("n.c.", 2, 2)}, {}), 1, std::nullopt},
        {"no slot under the beat", bars({chordAt("C", 1, 1)}, {}), 0.5, std::nullopt},
    };
    for (const auto& row : rows) {
        const EditOutcome o = toggleAutoChordBowAt(*row.song, 0, row.beat);
        EXPECT_EQ(o.handled, row.expected.has_value()) << row.name;
        if (row.expected) {
            // In the accepted rows the beat lies in the bar's first slot, so the bow is expected
            // there.
            EXPECT_EQ(o.song->bars[0]->chordBars.first().bowToNext, *row.expected) << row.name;
        }
    }
    // Shift-click on a slot with no note under the beat reaches the chord bow.
    const EditOutcome viaTie = toggleTieAt(*rows[0].song, 0, 1);
    EXPECT_EQ(viaTie.song->bars[0]->chordBars.first().bowToNext, BowToNext::tie);
}

// The members start at 1, 1.33 and 1.67, so beat 1.43 hits the middle one. Removing it keeps slots
// 0 and 2 and reports them in an effect, from which the missing slot can be filled again.
TEST(NoteOps, RemovingATripletMemberReopensTheTriplet) {
    const double m = 1.0 / 3.0;
    const SongPtr song = songWithBar(
        1, 0, {.notes = {note(0, 1), triplet(1, m, 0), triplet(1 + m, m, 1), triplet(1 + 2 * m, m, 2)}});
    const EditOutcome o = removeManualNoteAt(*song, 0, 1 + m + 0.1, {});
    ASSERT_TRUE(o.changesSong());
    EXPECT_EQ(o.song->bars[0]->notes.size(), 3);
    const TupletRefill* refill = o.effect<TupletRefill>();
    ASSERT_NE(refill, nullptr);
    EXPECT_EQ(refill->filledSlots, (QList<int>{0, 2}));
    EXPECT_NEAR(refill->start, 1.0, 1e-9);
    // The span is 0.5, neither the member's length of a third nor the whole group's 1 beat.
    EXPECT_NEAR(refill->span, 0.5, 1e-9);

    // When the last member goes there is no group left to refill, so the outcome carries a reset
    // instead. Beat 2 lies past the note's end at a third, so nothing is removed.
    const SongPtr lone = songWithBar(1, 0, {.notes = {triplet(0, m, 1)}});
    EXPECT_NE(removeManualNoteAt(*lone, 0, 0.1, {}).effect<TupletReset>(), nullptr);
    EXPECT_FALSE(removeManualNoteAt(*lone, 0, 2, {}).changesSong());
}

// Absolute beats count from the start of the song. The bars begin at 0, 4 and 7 because the middle
// one is in 3/4, so the span 3 to 7 covers the last beat of bar 0 and the whole of bar 1.
TEST(NoteOps, ClearingASpanOfAbsoluteBeats) {
    QList<BarPtr> bars{
        Bar::make({.notes = {note(0, 1), note(3, 1)}}),
        Bar::make({.timeSigNumerator = 3, .timeSigDenominator = 4, .notes = {note(0, 1), note(2, 1)}}),
        Bar::make({.notes = {note(0, 1)}})};
    const SongPtr song = songWith(bars);
    const QList<BarPtr> out = barsWithManualNotesClearedInSpan(*song, bars, 3, 7);
    EXPECT_EQ(spans(out[0]->notes), (Spans{{0, 1}}));
    EXPECT_TRUE(out[1]->notes.isEmpty());
    EXPECT_EQ(out[2], bars[2]); // starts at beat 7: outside, shared
    // A span of zero length clears nothing, although a note starts exactly at beat 3.
    EXPECT_EQ(barsWithManualNotesClearedInSpan(*song, bars, 3, 3), bars);
}

// Bad indices and hidden bars are ignored silently: neither a new song nor a refusal, so the user
// sees no message. Bar 1 is hidden here, which is why placing in it fails although the index is
// valid.
TEST(NoteOps, InvalidIndicesDoNothing) {
    const SongPtr song = songWithBar(2, 1, {.notes = {note(0, 1)}, .hidden = true});
    const QList<std::pair<const char*, EditOutcome>> rows{
        {"place before the song", placeNoteInBar(*song, -1, note(0, 1))},
        {"place past the song", placeNoteInBar(*song, 2, note(0, 1))},
        {"place in a hidden bar", placeNoteInBar(*song, 1, note(0, 1))},
        {"add past the song", addManualNote(*song, 5, note(0, 1), true)},
        {"remove past the song", removeManualNoteAt(*song, 9, 0, {})},
        {"tie past the song", toggleTieAt(*song, -3, 0)},
        {"chord bow past the song", toggleAutoChordBowAt(*song, 7, 0)},
        {"dot an invalid note", dotNote(*song, {.selected = NoteRef{0, 3}})},
        {"dot an invalid bar", dotNote(*song, {.hovered = NoteRef{4, 0}})},
        {"accidental of an invalid bar", cycleForcedAccidental(*song, {.selected = NoteRef{-1, 0}})},
    };
    for (const auto& [name, o] : rows) {
        EXPECT_FALSE(o.changesSong()) << name;
        EXPECT_FALSE(o.refusal.has_value()) << name;
    }
    EXPECT_FALSE(followNoteForTie(*song, 1, 4).has_value());
    // Outside the song there is no chord to decide the spelling, and the answer falls back to
    // flats.
    EXPECT_TRUE(preferFlatAt(*song, 9, 0));
}

// A query on one member returns the indices of its whole group, and a plain note returns only
// itself. The lone member at beat 2 touches the group before it, so position alone would not keep
// them apart.
TEST(NoteOps, TupletGroupIndices) {
    const double m = 1.0 / 3.0;
    const QList<Note> notes{note(0, 1), triplet(1, m, 0), triplet(1 + m, m, 1), triplet(1 + 2 * m, m, 2),
                            triplet(2, m, 1)};
    EXPECT_EQ(collectTupletGroupIndices(notes, 2), (QList<int>{1, 2, 3}));
    EXPECT_EQ(collectTupletGroupIndices(notes, 0), (QList<int>{0}));
    EXPECT_EQ(collectTupletGroupIndices(notes, 4), (QList<int>{4})); // index 1 after an index 2
}
