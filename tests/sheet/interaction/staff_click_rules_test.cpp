// What the mouse means over a staff: snapped beats and steps, the pitch a click places by key and
// chord, hit tests, the tie verdicts and the one action each click, triplet click and double click takes.
#include "sheet/interaction/staff_click_rules.h"

#include "model/pitch.h"
#include "staff_click_fixture.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

// Each case gives the beat the head centre should stand at, and the pointer x is worked out from
// it. The snapped beat is limited to the last start that leaves one whole grid cell in the bar.
// With two subdivisions in 4/4 that is 4 - 1/2 = 3.5, so a head at 3.8, whose nearest half beat is
// the bar end 4, still gives 3.5. A head at -2 gives 0.
TEST(StaffClickRules, ClicksSnapAtTheHeadCentreAndStayInTheBar) {
    struct Case {
        const char* name;
        double barLength, subdivisions, headBeat, expected;
    };
    for (const Case c : {
             Case{"head at 3.8 snaps back to 3.5, never to the bar end", 4, 2, 3.8, 3.5},
             Case{"head at 1.2 snaps to 1", 4, 2, 1.2, 1.0},
             Case{"left of beat 0", 4, 2, -2, 0},
             Case{"sixteenth grid", 4, 4, 2.3, 2.25},
             // A whole-note grid in 3/4: the last start is max(0, 3 - 4) = 0, the range never inverts.
             Case{"grid coarser than the bar", 3, 0.25, 2.9, 0},
             Case{"grid equal to the bar", 3, 1.0 / 3.0, 2.9, 0},
         }) {
        StaffClickBar b = bar44();
        b.barLength = c.barLength;
        // Subdivisions count grid cells per beat, so a cell is 1 / subdivisions beats long: 4
        // gives quarter-beat cells, 0.25 a cell of four beats, and 1/3 a cell of three beats that
        // just fills the 3-beat bar.
        b.effectiveSubdivisions = c.subdivisions;
        EXPECT_DOUBLE_EQ(snapBeat(b, at(b, c.headBeat).x()), c.expected) << c.name;
        EXPECT_GE(softSnapBeat(b, at(b, c.headBeat).x()), 0) << c.name;
        // The soft beat may lie between grid points, so here only its range is checked. Without
        // the max, the upper limit for a four-beat cell in a three-beat bar would be 3 - 4 = -1,
        // below the lower limit 0.
        EXPECT_LE(softSnapBeat(b, at(b, c.headBeat).x()), std::max(0.0, c.barLength - 1 / c.subdivisions))
            << c.name;
    }
    StaffClickBar b = bar44();
    // The preview glides: 15 % of the way from 1.2 to the grid beat 1.
    EXPECT_NEAR(softSnapBeat(b, at(b, 1.2).x()), 1.17, 1e-9);
    // Hit tests read the pointer itself and never leave the bar.
    EXPECT_DOUBLE_EQ(rawBeatFromX(b, b.left + 2.5 * 40), 2.5);
    // The raw beat is limited by the bar itself and not by the last grid start, so a pointer far
    // to the right gives 4, a beat at which no snapped note may start.
    EXPECT_DOUBLE_EQ(rawBeatFromX(b, 1000), 4);
    EXPECT_DOUBLE_EQ(rawBeatFromX(b, -50), 0);
}

// A step is 4.5 pixels high, step 0 lies at y = 40 and steps grow upwards, so a smaller y means a
// higher step. Rounding goes to the nearest step in both directions: 2.6 steps below the middle
// line gives -3. The result is held between -10 and 12.
TEST(StaffClickRules, StepsSnapAndClampWhileThePreviewLeans) {
    const StaffClickBar b = bar44();
    struct Case {
        double y;
        int step;
        double soft;
    };
    for (const Case c : {Case{40, 0, 0}, Case{40 - 3 * 4.5, 3, 3}, Case{40 - 0.4 * 4.5, 0, 0.16},
                         Case{40 + 2.6 * 4.5, -3, -2.84}, Case{-500, 12, 12}, Case{500, -10, -10}}) {
        EXPECT_EQ(staffStep(b, c.y), c.step) << c.y;
        // The soft step covers 60 % of the way to the snapped step, much more than the 15 % of the
        // soft beat. From 0.4 it goes to 0.4 - 0.6 * 0.4 = 0.16, and from -2.6 to -2.6 - 0.6 * 0.4
        // = -2.84. Past the limits both values are the limit itself.
        EXPECT_NEAR(softStaffStep(b, c.y), c.soft, 1e-9) << c.y;
    }
}

// The staff step and clef give a natural pitch, which the chord and then the key may alter. Under
// C7 the B line becomes 70 in both accidental modes, because the chord decides there. Where no
// chord sounds, the key's sharps and flats count only in the key-based mode, so the F space in G
// major is 66 there and 65 in the chord-based mode.
TEST(StaffClickRules, ThePitchUnderThePointerFollowsKeyAndChord) {
    const QChar flat = kFlatGlyph;
    struct Case {
        const char* name;
        QList<ChordBar> chords;
        int step, clef, sharps, flats;
        AccidentalDisplayMode mode;
        int pitch;
        std::optional<QChar> accidental;
        bool chordTone;
    };
    const auto keyB = AccidentalDisplayMode::keyBased;
    const auto chordB = AccidentalDisplayMode::chordBased;
    for (const Case& c : {
             Case{"C7, B line: the seventh B flat", {chord("C7", 0, 4)}, 0, 0, 0, 0, keyB, 70, flat, true},
             Case{"C7, B line, chord-based", {chord("C7", 0, 4)}, 0, 0, 0, 0, chordB, 70, flat, true},
             Case{"C7, E line: a chord tone", {chord("C7", 0, 4)}, -4, 0, 0, 0, keyB, 64, std::nullopt, true},
             Case{"C7, F space: no chord tone",
                  {chord("C7", 0, 4)},
                  -3,
                  0,
                  0,
                  0,
                  keyB,
                  65,
                  std::nullopt,
                  false},
             Case{"bass clef middle line in C",
                  {},
                  0,
                  kBassClefStepOffset,
                  0,
                  0,
                  keyB,
                  50,
                  std::nullopt,
                  false},
             Case{
                 "G major, F space: the key's F sharp", {}, -3, 0, 1, 0, keyB, 66, QChar(kSharpGlyph), false},
             Case{"G major chord-based: the natural", {}, -3, 0, 1, 0, chordB, 65, std::nullopt, false},
             Case{"B flat major, B line", {}, 0, 0, 0, 2, keyB, 70, flat, false},
             Case{"N.C. spells nothing", {chord("N.C.", 0, 4)}, 0, 0, 0, 0, keyB, 71, std::nullopt, false},
             Case{"D major chord: F sharp by the chord",
                  {chord("D", 0, 4)},
                  -3,
                  0,
                  0,
                  0,
                  chordB,
                  66,
                  QChar(kSharpGlyph),
                  true},
         }) {
        // The chord spans the whole bar, so the pointer at beat 1 is under it. The accidental is
        // the sign belonging to the altered pitch, and a natural leaves it empty. Being a chord
        // tone is a separate result: E under C7 is one without any sign, while B flat from the key
        // alone is not.
        StaffClickBar b = bar44({}, c.chords);
        b.clefStepOffset = c.clef;
        b.keySharps = c.sharps;
        b.keyFlats = c.flats;
        b.accidentalMode = c.mode;
        const DiatonicPreview d = diatonicPreview(b, at(b, 1, c.step));
        EXPECT_EQ(d.pitch, c.pitch) << c.name;
        EXPECT_EQ(d.accidental, c.accidental) << c.name;
        EXPECT_EQ(d.isChordTone, c.chordTone) << c.name;
    }
    StaffClickBar modeA = bar44({}, {chord("C7", 0, 4)});
    modeA.modeB = false;
    // Outside mode B the preview is a default value even though the pointer stands on the chord's
    // seventh, so callers get no pitch to show.
    EXPECT_EQ(diatonicPreview(modeA, at(modeA, 1, 0)), DiatonicPreview{});
}

// Hits go by beat alone, without regard to the pointer's height. Rests count as hits too, and a
// beat that no entry covers gives -1.
TEST(StaffClickRules, HitTestsFindNotesRestsAndNarrowTripletMembers) {
    const StaffClickBar b = bar44({note(0, 1), rest(1, 1), tripletMember(2, 1.0 / 3, 0)});
    struct Case {
        double beat;
        int index;
    };
    // At 0.99995 the next entry already wins, so a beat just short of a boundary belongs to what
    // starts there. The triplet member ends at 2.333, yet 2.4 still hits it and 2.45 does not:
    // such a short entry gets a wider target than its length.
    for (const Case c : {Case{0.5, 0}, Case{0.99995, 1}, Case{1.5, 1}, Case{2.1, 2}, Case{2.4, 2},
                         Case{2.45, -1}, Case{3.5, -1}}) {
        EXPECT_EQ(hitTestNote(b, c.beat), c.index) << c.beat;
    }
}

TEST(StaffClickRules, ThePointerIsOnANoteOnlyNearOneOfItsHeads) {
    // A two-note chord at beat 0 (B and the D above it), a rhythm note at 1 and a rest at 2.
    StaffClickBar b = bar44({note(0, 1, 71), note(0, 1, 74), note(1, 1, std::nullopt), rest(2, 1)});
    struct Case {
        int index, step;
        bool on;
    };
    // The heads lie at steps 0 and 2, and one step of distance still counts: step 3 is on the D,
    // while -2 and 5 are too far away. Asking for index 0 also finds the head of the other note
    // with the same start. Rhythm notes and rests accept any height, and an index outside the list
    // is simply not hit.
    for (const Case c :
         {Case{0, 0, true}, Case{0, 1, true}, Case{0, 3, true}, Case{0, 5, false}, Case{0, -2, false},
          Case{2, 9, true}, Case{3, 9, true}, Case{7, 0, false}, Case{-1, 0, false}}) {
        EXPECT_EQ(pointerOnNote(b, c.index, at(b, 0.2, c.step)), c.on) << c.index << " step " << c.step;
    }
    EXPECT_EQ(hoverNoteAt(b, at(b, 0.1, 0) - QPointF(12.5, 0)), 0);
    // The beat is the same as in the check before, but step 6 is four steps above the upper head.
    // Hovering therefore needs both the beat hit and the height test to succeed.
    EXPECT_EQ(hoverNoteAt(b, at(b, 0.1, 6) - QPointF(12.5, 0)), std::nullopt);
    EXPECT_EQ(hoverNoteAt(b, std::nullopt), std::nullopt);
    b.modeB = false;
    EXPECT_EQ(hoverNoteAt(b, at(b, 0.1, 0) - QPointF(12.5, 0)), std::nullopt);
}

// One stored note can be printed as several tied pieces, and the bow to the next note must start
// at the last of them. The pointer may rest on an earlier piece without changing that.
TEST(StaffClickRules, ABowLeavesANotePrintedInPiecesFromItsLastPiece) {
    // 2.5 beats from beat 1 print as a half note tied to an eighth at 3 (and a rest in front).
    StaffClickBar b = bar44({note(1, 2.5, 71)});
    // The flag marks a piece that is tied to the one after it. Following it from the piece at 1
    // leads to the piece at 3, whose flag is false and which therefore ends the chain. The stored
    // note itself still starts at 1 and ends at 3.5.
    b.resolved = {ResolvedEntry{rest(0, 1), false}, ResolvedEntry{note(1, 2, 71), true},
                  ResolvedEntry{note(3, 0.5, 71), false}};
    EXPECT_DOUBLE_EQ(tieSourceAnchorBeat(b, b.notes[0]), 3);
    const ShiftPreview p = shiftPreviewAt(b, QPointF(b.xOf(1.5), 40));
    ASSERT_TRUE(p.arc);
    // The head centre lies 7 pixels right of the beat's x. The pointer is at 1.5, over the half
    // note, but the arc begins at beat 3.
    EXPECT_DOUBLE_EQ(p.arc->x1, b.xOf(3) + 7);
    EXPECT_EQ(p.arc->verdict, TieFeedback::noSuccessor);
    EXPECT_DOUBLE_EQ(p.arc->x2, p.arc->x1 + 12); // nothing follows: a short arc
}

// A verdict needs the note, the next entry in its bar and the first note of the next bar. The last
// one matters when nothing follows inside the bar.
TEST(StaffClickRules, TieVerdicts) {
    const auto tie = BowToNext::tie;
    struct Case {
        const char* name;
        Note n;
        std::optional<Note> following, nextFirst;
        TieFeedback verdict;
    };
    // The order of the checks shows where two reasons apply at once. Two short notes in one beat
    // with different pitches give pitchMismatch and not inBeamGroup, and a note carrying a tie is
    // alreadyTied only while its successor has the same pitch. A gap counts like a rest: the first
    // note ends at 1 and the next starts at 1.5.
    for (const Case& c : {
             Case{"same pitch in the next bar", note(3, 1, 64), std::nullopt, note(0, 1, 64),
                  TieFeedback::ok},
             Case{"nothing follows", note(3, 1, 64), std::nullopt, std::nullopt, TieFeedback::noSuccessor},
             Case{"a rest follows", note(0, 1, 64), rest(1, 1), std::nullopt, TieFeedback::successorIsRest},
             Case{"a gap", note(0, 1, 64), note(1.5, 1, 64), std::nullopt, TieFeedback::successorIsRest},
             Case{"short notes in one beat", note(0, 0.25, 64), note(0.25, 0.25, 64), std::nullopt,
                  TieFeedback::inBeamGroup},
             Case{"short notes across a beat", note(0.75, 0.25, 64), note(1, 0.25, 64), std::nullopt,
                  TieFeedback::ok},
             Case{"a quarter before an eighth", note(0, 1, 64), note(1, 0.5, 64), std::nullopt,
                  TieFeedback::ok},
             Case{"another pitch", note(0, 0.25, 64), note(0.25, 0.25, 65), std::nullopt,
                  TieFeedback::pitchMismatch},
             Case{"tied to the same pitch", note(0, 1, 64, tie), note(1, 1, 64), std::nullopt,
                  TieFeedback::alreadyTied},
             Case{"tied across the barline", note(3, 1, 64, tie), std::nullopt, note(0, 1, 64),
                  TieFeedback::alreadyTied},
             Case{"a tie whose partner changed pitch", note(0, 1, 64, tie), note(1, 1, 67), std::nullopt,
                  TieFeedback::pitchMismatch},
             Case{"rhythm notes count as one pitch", note(0, 1, std::nullopt), note(1, 1, std::nullopt),
                  std::nullopt, TieFeedback::ok},
         }) {
        EXPECT_EQ(tieFeedbackName(tieVerdict(c.n, c.following, c.nextFirst)), tieFeedbackName(c.verdict))
            << c.name;
    }
}

// The pointer's beat picks the note, and the arc runs from that note's head to its successor's
// head, or a fixed distance when the successor is in the next bar. The hint is a separate result
// and can show without an arc.
TEST(StaffClickRules, ShiftPreviewArcsReachTheirSuccessor) {
    // The last note with the same pitch in the next bar: half a beat further.
    StaffClickBar b = bar44({note(0, 1, 64), note(1, 3, 64)});
    b.nextFirstNote = note(0, 1, 64);
    ShiftPreview p = shiftPreviewAt(b, QPointF(b.xOf(2), 40));
    ASSERT_TRUE(p.arc);
    EXPECT_TRUE(p.hint);
    EXPECT_EQ(p.arc->verdict, TieFeedback::ok);
    // A beat is 40 pixels wide, so half a beat is 20.
    EXPECT_DOUBLE_EQ(p.arc->x2 - p.arc->x1, 20);
    EXPECT_DOUBLE_EQ(p.arc->y1, noteHeadYInLayer(0, true, 64, 40));
    // The first note reaches the second's head.
    p = shiftPreviewAt(b, QPointF(b.xOf(0.5), 40));
    EXPECT_DOUBLE_EQ(p.arc->x2, b.xOf(1) + 7);
    // Over a rest nothing shows.
    b = bar44({rest(0, 4)});
    p = shiftPreviewAt(b, QPointF(b.xOf(1), 40));
    EXPECT_FALSE(p.arc);
    EXPECT_FALSE(p.hint);

    // Empty staff under chords: the hint; the root arc only with automatic root notes.
    b = bar44({}, {chord("C", 0, 2), chord("F", 2, 2)});
    p = shiftPreviewAt(b, QPointF(b.xOf(0.5), 40));
    EXPECT_TRUE(p.hint);
    EXPECT_FALSE(p.arc);
    // With root mode the chord itself acts as the note under the pointer, and the arc joins the
    // heads of the two automatic roots, C at 60 and F at 65.
    b.autoChordNotesMode = AutoChordNotesMode::root;
    p = shiftPreviewAt(b, QPointF(b.xOf(0.5), 40));
    ASSERT_TRUE(p.arc);
    // The roots differ in pitch and the verdict is still ok, whereas two entered notes of
    // different pitch would give pitchMismatch.
    EXPECT_EQ(p.arc->verdict, TieFeedback::ok);
    EXPECT_DOUBLE_EQ(p.arc->x2, b.xOf(2) + 7);
    EXPECT_DOUBLE_EQ(p.arc->y1, noteHeadYInLayer(0, true, 60, 40));
    EXPECT_DOUBLE_EQ(p.arc->y2, noteHeadYInLayer(0, true, 65, 40));
    p = shiftPreviewAt(b, QPointF(b.xOf(2.5), 40));
    // The F is the last chord and no next bar is set, so its root has nothing to reach.
    EXPECT_EQ(p.arc->verdict, TieFeedback::noSuccessor);
    b.chordBars[0].bowToNext = BowToNext::tie;
    p = shiftPreviewAt(b, QPointF(b.xOf(0.5), 40));
    EXPECT_EQ(p.arc->verdict, TieFeedback::alreadyTied);
    // Under N.C. nothing at all.
    b = bar44({}, {chord("N.C.", 0, 4)});
    EXPECT_FALSE(shiftPreviewAt(b, QPointF(b.xOf(1), 40)).hint);
}

namespace {

// Writes an action as a short text, so that one table can compare all kinds of action. Numbers are
// formatted with six significant digits, which turns two thirds into 0.666667, and the expected
// texts depend on that.
QString describeAction(const ClickAction& a) {
    if (std::holds_alternative<ClickNothing>(a)) return QStringLiteral("nothing");
    if (std::holds_alternative<ClickTripletTap>(a)) return QStringLiteral("triplet");
    if (const auto* t = std::get_if<ClickToggleTie>(&a)) return QStringLiteral("tie %1").arg(t->beat);
    if (const auto* r = std::get_if<ClickRemoveAt>(&a)) return QStringLiteral("remove %1").arg(r->beat);
    if (const auto* t = std::get_if<ClickNoteTap>(&a)) return QStringLiteral("tap %1").arg(t->index);
    // This must stay behind the tests for the other alternatives: std::get throws if the action
    // holds anything but an added note.
    const Note& n = std::get<ClickAddNote>(a).note;
    // A missing pitch prints as a dash, and the triplet slot is added only when a ratio is set.
    // The slot is then read without a check, so a note with a ratio must carry an index as well.
    return QStringLiteral("add %1 %2 %3%4")
        .arg(n.startBeat)
        .arg(n.lengthBeats)
        .arg(n.pitchMidi ? QString::number(*n.pitchMidi) : QStringLiteral("-"))
        .arg(n.tupletRatio ? QStringLiteral(" t%1").arg(*n.tupletIndex) : QString());
}

} // namespace

// The table fixes which rule wins when several fit. Option comes before triplet entry, and triplet
// entry before adding a note. Shift means a bow outside note edit mode only, and a Shift-click
// that cannot set one does nothing instead of falling through to adding a note.
TEST(StaffClickRules, EachClickTakesTheFirstStepThatApplies) {
    const Note eighthA = note(0, 0.5, 64);
    const Note eighthB = note(0.5, 0.5, 64);
    struct Case {
        const char* name;
        QList<Note> notes;
        double beat;
        int step;
        StaffModifiers mods;
        ClickSettings settings;
        bool noteEdit;
        bool modeB;
        const char* expected;
    };
    const StaffModifiers plain{};
    const StaffModifiers shift{.shift = true};
    // Shift is still held after a click that already toggled a bow. The flag stops a further click
    // from toggling it back.
    const StaffModifiers shiftUsed{.shift = true, .shiftConsumed = true};
    const StaffModifiers option{.option = true};
    const ClickSettings quarter{};
    const ClickSettings triplets{.activeTupletRatio = 3};
    const ClickSettings editTaps{.canTapNote = true};
    for (const Case& c : {
             Case{"a plain click adds at the snapped beat",
                  {},
                  2,
                  0,
                  plain,
                  quarter,
                  false,
                  true,
                  "add 2 1 71"},
             Case{"mode A adds a rhythm note", {}, 2, 0, plain, quarter, false, false, "add 2 1 -"},
             Case{"Shift on empty staff toggles the chord bow",
                  {},
                  1,
                  0,
                  shift,
                  quarter,
                  false,
                  true,
                  "tie 1.3125"},
             Case{"a second Shift-click does nothing", {}, 1, 0, shiftUsed, quarter, false, true, "nothing"},
             Case{"Shift on short same-pitch notes in one beat",
                  {eighthA, eighthB},
                  0,
                  -4,
                  shift,
                  quarter,
                  false,
                  true,
                  "nothing"},
             Case{"Shift on a different pitch sets a slur",
                  {eighthA, note(0.5, 0.5, 65)},
                  0,
                  -4,
                  shift,
                  quarter,
                  false,
                  true,
                  "tie 0.3125"},
             Case{"Shift on a tied note removes the tie",
                  {note(0, 1, 64, BowToNext::tie), note(1, 1, 67)},
                  0,
                  -4,
                  shift,
                  quarter,
                  false,
                  true,
                  "tie 0.3125"},
             Case{"Shift on a rest does nothing", {rest(0, 4)}, 1, 0, shift, quarter, false, true, "nothing"},
             Case{"Shift in note edit mode is a plain click",
                  {},
                  2,
                  0,
                  shift,
                  quarter,
                  true,
                  true,
                  "add 2 1 71"},
             Case{"Option on empty staff removes at the snapped beat",
                  {},
                  2,
                  0,
                  option,
                  quarter,
                  false,
                  true,
                  "remove 2"},
             Case{"Option on a rest removes at its start",
                  {rest(1, 2)},
                  2,
                  0,
                  option,
                  quarter,
                  false,
                  true,
                  "remove 1"},
             Case{"Option wins over triplet entry", {}, 2, 0, option, triplets, false, true, "remove 2"},
             Case{"triplet entry takes the click", {}, 2, 0, plain, triplets, false, true, "triplet"},
             Case{"a tap on a head in note edit mode selects",
                  {note(2, 1, 71)},
                  2,
                  0,
                  plain,
                  editTaps,
                  true,
                  true,
                  "tap 0"},
             Case{"a tap beside the head adds",
                  {note(2, 1, 71)},
                  2,
                  4,
                  plain,
                  editTaps,
                  true,
                  true,
                  "add 2 1 77"},
             Case{"a member of the active value is re-pitched",
                  {tripletMember(2, 2.0 / 3, 0), tripletMember(2 + 2.0 / 3, 2.0 / 3, 1)},
                  2,
                  2,
                  plain,
                  quarter,
                  false,
                  true,
                  "add 2 0.666667 74 t0"},
         }) {
        StaffClickBar b = bar44(c.notes);
        b.modeB = c.modeB;
        b.noteEditMode = c.noteEdit;
        // The pointer of a Shift or Option click stands over the note itself.
        QPointF p = at(b, c.beat, c.step);
        // At 40 pixels per beat, 12.5 pixels are 0.3125 beat. That is why a Shift-click at beat 1
        // reports 1.3125: the tie action carries the raw beat under the pointer. Option on empty
        // staff reports the snapped beat 2, and on a rest the start of that rest.
        if (c.mods.shift || c.mods.option) p.rx() = b.xOf(c.beat) + 12.5;
        EXPECT_EQ(describeAction(clickAction(b, p, c.mods, c.settings)), QString::fromUtf8(c.expected))
            << c.name;
    }
    EXPECT_EQ(describeAction(clickAction(bar44(), std::nullopt, plain, quarter)), QStringLiteral("nothing"));
}

// A triplet of base value v takes up 2v beats and has three members of 2v / 3. Whether it fits is
// decided at the first member, using the snapped start: from beat 2 with value 1 it ends at 4,
// just inside the bar.
TEST(StaffClickRules, TripletEntryFillsThreeMembersOrRefusesWhenItDoesNotFit) {
    const StaffClickBar b = bar44();
    // Span 1 at beat 3.5: 3.5 + 2 > 4.0001, nothing.
    TripletStep s = tripletTap(b, at(b, 3.5), 1, std::nullopt, false);
    EXPECT_FALSE(s.add);
    // At beat 2: three members of two thirds, the third finishing the triplet.
    s = tripletTap(b, at(b, 2, 2), 1, std::nullopt, true);
    ASSERT_TRUE(s.add);
    EXPECT_EQ(s.buildUp, TripletStep::BuildUp::startHere);
    // The last argument says that a triplet is under way in another bar, and the step passes on
    // that it has to be dropped.
    EXPECT_TRUE(s.resetOtherBar);
    EXPECT_DOUBLE_EQ(s.add->startBeat, 2);
    EXPECT_NEAR(s.add->lengthBeats, 0.6667, 1e-4);
    EXPECT_EQ(s.add->pitchMidi, 74);
    EXPECT_EQ(s.add->tupletIndex, 0);
    // The tap only returns a step and does not change this state, so the test records each filled
    // slot itself, as a caller has to do.
    TripletUnderWay t{.startBeat = 2, .span = 1, .filledSlots = {0}};
    const QList<std::pair<double, TripletStep::BuildUp>> expected{
        {2 + 2.0 / 3, TripletStep::BuildUp::addSlot}, {2 + 4.0 / 3, TripletStep::BuildUp::finish}};
    for (const auto& [beat, buildUp] : expected) {
        // Later members go to their slot wherever the pointer is.
        s = tripletTap(b, at(b, 0.5, -1), 0.5, t, false);
        ASSERT_TRUE(s.add);
        EXPECT_NEAR(s.add->startBeat, beat, 1e-9);
        // The pointer's x no longer matters, but its height still sets the pitch: step -1 is A at
        // 69. The value 0.5 passed in is ignored too, since the triplet's own span of 1 gives the
        // slot distance of 2/3.
        EXPECT_EQ(s.add->pitchMidi, 69);
        EXPECT_EQ(s.buildUp, buildUp);
        t.filledSlots.insert(s.slot);
    }
    // A full triplet only ends.
    s = tripletTap(b, at(b, 0), 1, t, false);
    EXPECT_FALSE(s.add);
    EXPECT_EQ(s.buildUp, TripletStep::BuildUp::finish);
}

// An open triplet goes on only while the ratio is still 3 and the note value still equals its
// span. Leaving triplet entry or choosing another value asks for a rollback of the members entered
// so far.
TEST(StaffClickRules, AnUnfinishedTripletRollsBackUnlessResumed) {
    TripletUnderWay t{.startBeat = 1, .span = 1, .filledSlots = {0, 1}};
    EXPECT_FALSE(tripletNeedsRollback(t, 3, 1));
    EXPECT_TRUE(tripletNeedsRollback(t, 1, 1));
    EXPECT_TRUE(tripletNeedsRollback(t, 3, 0.5));
    const QList<double> beats = tripletRollbackBeats(t);
    ASSERT_EQ(beats.size(), 2);
    // The beats come latest first: slot 1 at 1 + 2/3, then slot 0 at 1.
    EXPECT_NEAR(beats[0], 1 + 2.0 / 3, 1e-9);
    EXPECT_DOUBLE_EQ(beats[1], 1);
    t.resumed = true;
    // A resumed triplet gives no beats to remove, so its members stay in the bar.
    EXPECT_TRUE(tripletRollbackBeats(t).isEmpty());
}

// A double click uses the same hit test by beat and height as hovering. On empty staff it reports
// the snapped beat and the clamped step, so a pointer far above the staff still gives step 12. In
// mode A it does nothing.
TEST(StaffClickRules, DoubleClicksOpenANoteOrPlaceOneOnEmptyStaff) {
    StaffClickBar b = bar44({note(0, 1, 71)});
    DoubleTapAction a = doubleTapAction(b, at(b, 0.2) - QPointF(12.5, 0));
    ASSERT_TRUE(std::holds_alternative<DoubleTapNote>(a));
    EXPECT_EQ(std::get<DoubleTapNote>(a).index, 0);
    a = doubleTapAction(b, QPointF(at(b, 2.5).x(), -400));
    ASSERT_TRUE(std::holds_alternative<DoubleTapAuto>(a));
    EXPECT_DOUBLE_EQ(std::get<DoubleTapAuto>(a).beat, 2.5);
    EXPECT_EQ(std::get<DoubleTapAuto>(a).step, 12); // clamped
    b.modeB = false;
    EXPECT_TRUE(std::holds_alternative<ClickNothing>(doubleTapAction(b, at(b, 2.5))));
}

// The keyboard takes over only when note edit mode is on and the step cursor stands in this bar;
// either one alone is not enough.
TEST(StaffClickRules, CommandReportsThePitchAndTheKeyboardTakesThePreviewInNoteEditMode) {
    StaffClickBar b = bar44();
    EXPECT_EQ(hoverPitchAt(b, at(b, 1, 2), true), 74);
    EXPECT_EQ(hoverPitchAt(b, at(b, 1, 2), false), std::nullopt);
    EXPECT_FALSE(keyboardDrivesKompass(b));
    b.noteEditMode = true;
    EXPECT_FALSE(keyboardDrivesKompass(b));
    b.cursorBeat = 1;
    EXPECT_TRUE(keyboardDrivesKompass(b));
    b.notes = {note(0, 2, 71), note(2, 2, 72)};
    // The cursor at beat 1 lies inside the first note, which lasts until 2. A valid selection goes
    // before the cursor, and an index past the end of the list falls back to the note at the
    // cursor.
    EXPECT_EQ(kompassTargetNoteIdx(b), 0);
    b.selectedNoteIndex = 1;
    EXPECT_EQ(kompassTargetNoteIdx(b), 1);
    b.selectedNoteIndex = 5; // stale
    EXPECT_EQ(kompassTargetNoteIdx(b), 0);
}
