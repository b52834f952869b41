// The bows a line draws across barlines and line ends: note ties and slurs, chord ties, held chords,
// anticipations, ties leaving and entering the line, chart-line bows, and their crescents.
#include "sheet/engrave/cross_bar_ties.h"

#include "model/pitch.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {

Note tiedNote(double start, double length, std::optional<int> pitch, BowToNext bow = BowToNext::none) {
    Note n;
    n.startBeat = start;
    n.lengthBeats = length;
    n.pitchMidi = pitch;
    n.isRest = !pitch;
    n.bowToNext = bow;
    return n;
}

ChordBar tiedChord(const char* text, double start, double length, BowToNext bow = BowToNext::none,
                   double pre = 0) {
    ChordBar c;
    c.chord = QString::fromUtf8(text);
    c.startBeat = start;
    c.lengthBeats = length;
    c.bowToNext = bow;
    c.preExtension = pre;
    return c;
}

// Bars of 4/4, 200 wide, each drawing beat 0's glyph box 20 into the bar at 40 pixels per beat.
CrossBarLine lineOf(QList<BarPtr> bars) {
    CrossBarLine l;
    l.bars = bars;
    for (int i = 0; i < bars.size(); ++i) {
        l.barLengths << 4;
        l.beatUnits << 1;
        l.lefts << i * 200.0;
        l.heads << CrossBarHeads{.x0 = i * 200.0 + 20, .pxPerBeat = 40};
        l.chordNotesModes << AutoChordNotesMode::none;
        l.voicings << QList<std::optional<QList<int>>>();
    }
    l.lefts << bars.size() * 200.0;
    l.midY = 60;
    return l;
}

BarPtr notesBar(QList<Note> notes) {
    return Bar::make({.notes = notes});
}
BarPtr chordsBar(QList<ChordBar> chords) {
    return Bar::make({.chordBars = chords});
}

double headX(int bar, double beat) {
    return bar * 200.0 + 20 + beat * 40 + 7;
}

} // namespace

TEST(CrossBarTies, NoteTiesAcrossTheBarlineAndWhatBreaksThem) {
    const auto tie = BowToNext::tie;
    struct Case {
        const char* name;
        Note last, first;
        int expected;
    };
    for (const Case& c : {
             Case{"same pitch", tiedNote(3, 1, 71, tie), tiedNote(0, 1, 71), 1},
             Case{"another pitch", tiedNote(3, 1, 71, tie), tiedNote(0, 1, 72), 0},
             Case{"a rest follows", tiedNote(3, 1, 71, tie), tiedNote(0, 1, std::nullopt), 0},
             Case{"a tied rest", tiedNote(3, 1, std::nullopt, tie), tiedNote(0, 1, std::nullopt), 0},
             Case{"no bow", tiedNote(3, 1, 71), tiedNote(0, 1, 71), 0},
         }) {
        const CrossBarLine l = lineOf({notesBar({c.last}), notesBar({c.first})});
        EXPECT_EQ(computeCrossBarTies(l).size(), c.expected) << c.name;
    }
    // A tie from the middle line bends above and takes the higher end.
    const CrossBarLine l = lineOf({notesBar({tiedNote(3, 1, 71, tie)}), notesBar({tiedNote(0, 1, 71)})});
    const QList<CrossBarTie> ties = computeCrossBarTies(l);
    ASSERT_EQ(ties.size(), 1);
    EXPECT_TRUE(ties[0].above);
    EXPECT_DOUBLE_EQ(ties[0].x1, headX(0, 3));
    EXPECT_DOUBLE_EQ(ties[0].x2, headX(1, 0));
    EXPECT_DOUBLE_EQ(ties[0].y, 60 - 4.5);
    // Below the middle line it bends down.
    const CrossBarLine low = lineOf({notesBar({tiedNote(3, 1, 64, tie)}), notesBar({tiedNote(0, 1, 64)})});
    EXPECT_FALSE(computeCrossBarTies(low)[0].above);
}

TEST(CrossBarTies, ATieLeavesANotePrintedInPiecesFromItsLastPiece) {
    // Three beats from beat 1 print as a quarter and a half: the tie leaves the half at beat 2.
    const CrossBarLine l =
        lineOf({notesBar({tiedNote(0, 1, std::nullopt), tiedNote(1, 3, 67, BowToNext::tie)}),
                notesBar({tiedNote(0, 2, 67)})});
    const QList<CrossBarTie> ties = computeCrossBarTies(l);
    ASSERT_EQ(ties.size(), 1);
    EXPECT_DOUBLE_EQ(ties[0].x1, headX(0, 2));
}

TEST(CrossBarTies, SlursBetweenManualNotesAcrossTheBarlineAreDrawn) {
    const CrossBarLine l =
        lineOf({notesBar({tiedNote(3, 1, 64, BowToNext::slur)}), notesBar({tiedNote(0, 1, 67)})});
    const QList<CrossBarTie> ties = computeCrossBarTies(l);
    ASSERT_EQ(ties.size(), 1);
    ASSERT_TRUE(ties[0].yEnd);
    EXPECT_FALSE(ties[0].above);
    // E on step -4, G on step -2: the slur rises to the right, below the heads.
    EXPECT_DOUBLE_EQ(ties[0].y, 60 + 4 * 4.5 + 4.5);
    EXPECT_DOUBLE_EQ(*ties[0].yEnd, 60 + 2 * 4.5 + 4.5);
}

TEST(CrossBarTies, AHeldChordTiesItsNotesUntilABarWithAChordAtItsStart) {
    // From beat 3 over six beats: into bar 1 and on into bar 2, stopped by bar 3's chord at beat 0.
    CrossBarLine l = lineOf({chordsBar({tiedChord("C", 3, 6)}), chordsBar({}),
                             chordsBar({tiedChord("F", 1, 3)}), chordsBar({tiedChord("G", 0, 4)})});
    for (AutoChordNotesMode& m : l.chordNotesModes)
        m = AutoChordNotesMode::root;
    QList<CrossBarTie> ties = computeCrossBarTies(l);
    ASSERT_EQ(ties.size(), 2);
    EXPECT_DOUBLE_EQ(ties[0].x1, headX(0, 3));
    EXPECT_DOUBLE_EQ(ties[0].x2, headX(1, 0));
    EXPECT_DOUBLE_EQ(ties[1].x1, headX(1, 0));
    EXPECT_DOUBLE_EQ(ties[1].x2, headX(2, 0));
    // The root C4 sits on step -6.
    EXPECT_DOUBLE_EQ(ties[0].y, 60 + 6 * 4.5 - 6 * 4.5 * 0.26 - 8.5);
    // With a chord at beat 0 of the next bar the chain stops at once.
    l = lineOf({chordsBar({tiedChord("C", 3, 6)}), chordsBar({tiedChord("F", 0, 4)})});
    EXPECT_TRUE(computeCrossBarTies(l).isEmpty());
}

TEST(CrossBarTies, ChordTiesNeedTheSameTextAndSlursTheirLowestNotes) {
    CrossBarLine l =
        lineOf({chordsBar({tiedChord("C", 0, 4, BowToNext::tie)}), chordsBar({tiedChord("C", 0, 4)})});
    l.chordNotesModes = {AutoChordNotesMode::triad, AutoChordNotesMode::triad};
    EXPECT_EQ(computeCrossBarTies(l).size(), 3); // one per chord note
    l.bars[1] = chordsBar({tiedChord("CM", 0, 4)});
    EXPECT_TRUE(computeCrossBarTies(l).isEmpty()) << "texts are compared exactly";
    l.chordNotesModes = {AutoChordNotesMode::none, AutoChordNotesMode::none};
    l.bars[1] = chordsBar({tiedChord("C", 0, 4)});
    EXPECT_TRUE(computeCrossBarTies(l).isEmpty()) << "no chord notes, no ties";

    l = lineOf({chordsBar({tiedChord("C", 0, 4, BowToNext::slur)}), chordsBar({tiedChord("F", 0, 4)})});
    l.chordNotesModes = {AutoChordNotesMode::triad, AutoChordNotesMode::triad};
    const QList<CrossBarTie> slur = computeCrossBarTies(l);
    ASSERT_EQ(slur.size(), 1);
    ASSERT_TRUE(slur[0].yEnd);
    EXPECT_NE(slur[0].y, *slur[0].yEnd);
}

TEST(CrossBarTies, AnticipationsReachBeforeTheBarline) {
    const BarPtr anticipated = chordsBar({tiedChord("F", 0, 4, BowToNext::none, 0.125)});
    CrossBarLine l = lineOf({anticipated, anticipated});
    l.startsSong = true;
    QList<CrossBarTie> ties = computeCrossBarTies(l);
    ASSERT_EQ(ties.size(), 1) << "the song's first bar has nothing before it";
    EXPECT_DOUBLE_EQ(ties[0].x1, 200 - 0.5 * 40 - 8 + 7);
    EXPECT_DOUBLE_EQ(ties[0].x2, headX(1, 0));
    l.startsSong = false;
    ties = computeCrossBarTies(l);
    ASSERT_EQ(ties.size(), 2);
    EXPECT_DOUBLE_EQ(ties[0].x1, 0 - 0.5 * 40 - 8 + 7) << "reaches left of the line with its own beat width";

    // The next line's first chord anticipated by half a beat.
    l = lineOf({chordsBar({tiedChord("C", 0, 4)})});
    l.nextLineLeadingPreExtensionBeats = 0.5;
    ties = computeCrossBarTies(l);
    ASSERT_EQ(ties.size(), 1);
    EXPECT_DOUBLE_EQ(ties[0].x2, 200 + 20);
}

TEST(CrossBarTies, TiesLeaveAndEnterTheLine) {
    CrossBarLine l = lineOf({notesBar({tiedNote(2, 2, 72, BowToNext::tie)})});
    l.nextLineFirstNote = tiedNote(0, 1, 72);
    l.prevLineLastBowedNote = tiedNote(3, 1, 65, BowToNext::tie);
    QList<CrossBarTie> ties = computeCrossBarTies(l);
    ASSERT_EQ(ties.size(), 1);
    EXPECT_DOUBLE_EQ(ties[0].x2, 200 + 24);
    l = lineOf({notesBar({tiedNote(0, 4, 65)})});
    l.prevLineLastBowedNote = tiedNote(3, 1, 65, BowToNext::tie);
    ties = computeCrossBarTies(l);
    ASSERT_EQ(ties.size(), 1);
    EXPECT_DOUBLE_EQ(ties[0].x1, -24);
    EXPECT_DOUBLE_EQ(ties[0].x2, headX(0, 0));
    // A print header moves everything right.
    l.headerWidth = 145;
    EXPECT_DOUBLE_EQ(computeCrossBarTies(l)[0].x1, 121);
}

TEST(CrossBarTies, SlursLeaveAndEnterTheLineAtTheHeightOfTheirNotes) {
    // The same two notes slurred across a barline inside one line give the heights to expect.
    const CrossBarLine inLine =
        lineOf({notesBar({tiedNote(2, 2, 72, BowToNext::slur)}), notesBar({tiedNote(0, 1, 74)})});
    const QList<CrossBarTie> across = computeCrossBarTies(inLine);
    ASSERT_EQ(across.size(), 1);
    ASSERT_TRUE(across[0].yEnd);

    struct Case {
        const char* what;
        Note last;
        Note next;
        int bows;
    };
    const QList<Case> leaving = {
        {"a slur to another pitch", tiedNote(2, 2, 72, BowToNext::slur), tiedNote(0, 1, 74), 1},
        {"a slur onto a rest", tiedNote(2, 2, 72, BowToNext::slur), tiedNote(0, 1, std::nullopt), 0},
        {"a tie to another pitch", tiedNote(2, 2, 72, BowToNext::tie), tiedNote(0, 1, 74), 0},
        {"no bow", tiedNote(2, 2, 72), tiedNote(0, 1, 74), 0},
    };
    for (const Case& c : leaving) {
        CrossBarLine l = lineOf({notesBar({c.last})});
        l.nextLineFirstNote = c.next;
        const QList<CrossBarTie> bows = computeCrossBarTies(l);
        ASSERT_EQ(bows.size(), c.bows) << c.what;
        if (c.bows == 0) continue;
        EXPECT_DOUBLE_EQ(bows[0].x1, headX(0, 2)) << c.what;
        EXPECT_DOUBLE_EQ(bows[0].x2, 200 + 24) << c.what;
        EXPECT_DOUBLE_EQ(bows[0].y, across[0].y) << c.what;
        EXPECT_EQ(bows[0].above, across[0].above) << c.what;
    }
    for (const Case& c : leaving) {
        CrossBarLine l = lineOf({notesBar({c.next})});
        l.prevLineLastBowedNote = c.last;
        const QList<CrossBarTie> bows = computeCrossBarTies(l);
        ASSERT_EQ(bows.size(), c.bows) << c.what << " (arriving)";
        if (c.bows == 0) continue;
        EXPECT_DOUBLE_EQ(bows[0].x1, -24) << c.what;
        EXPECT_DOUBLE_EQ(bows[0].x2, headX(0, 0)) << c.what;
        EXPECT_DOUBLE_EQ(bows[0].y, *across[0].yEnd) << c.what;
    }
    // A low note arriving from a slur bends under the staff, as it would inside the line.
    CrossBarLine low = lineOf({notesBar({tiedNote(0, 1, 64)})});
    low.prevLineLastBowedNote = tiedNote(3, 1, 72, BowToNext::slur);
    const QList<CrossBarTie> under = computeCrossBarTies(low);
    ASSERT_EQ(under.size(), 1);
    EXPECT_FALSE(under[0].above);
    EXPECT_GT(under[0].y, 60);
}

TEST(CrossBarTies, OnARhythmLineEveryBowLiesUnderIt) {
    CrossBarLine l =
        lineOf({notesBar({tiedNote(3, 1, 81, BowToNext::tie)}), notesBar({tiedNote(0, 1, 81)}),
                notesBar({tiedNote(3, 1, 60, BowToNext::slur)}), notesBar({tiedNote(0, 1, 67)})});
    l.bars[1] = notesBar({tiedNote(0, 4, 81)});
    l.modeB = false;
    const QList<CrossBarTie> ties = computeCrossBarTies(l);
    ASSERT_EQ(ties.size(), 2);
    for (const CrossBarTie& t : ties) {
        EXPECT_DOUBLE_EQ(t.y, 60 + 4.5);
        EXPECT_FALSE(t.above);
        EXPECT_FALSE(t.yEnd);
    }
}

TEST(CrossBarTies, ChartLinesBowBetweenChordNames) {
    CrossBarLine l = lineOf({chordsBar({tiedChord("C", 3, 2)}), chordsBar({tiedChord("F", 1, 3)}),
                             chordsBar({tiedChord("G", 0, 4, BowToNext::none, 0.125)})});
    l.showsNotes = false;
    l.hasStaff = false;
    l.chordBowY = 40;
    const QList<CrossBarTie> bows = computeCrossBarTies(l);
    ASSERT_EQ(bows.size(), 2);
    EXPECT_DOUBLE_EQ(bows[0].x1, 200 - 18);
    EXPECT_DOUBLE_EQ(bows[0].x2, 200 + 18);
    EXPECT_DOUBLE_EQ(bows[0].arch, 1.8);
    EXPECT_DOUBLE_EQ(bows[1].x1, 400 - 0.5 * 40);
    // A line with a staff but no notes draws nothing.
    l.hasStaff = true;
    EXPECT_TRUE(computeCrossBarTies(l).isEmpty());
}

TEST(CrossBarTies, CrescentsSkipCurvesWithoutLength) {
    const QList<CrossBarTie> ties{{.x1 = 10, .x2 = 60, .y = 30, .above = true},
                                  {.x1 = 10, .x2 = 11, .y = 30}};
    const DisplayList items = crossBarTieItems(ties, 1, kInk);
    ASSERT_EQ(items.size(), 1);
    // Greatest thickness 1.6: the two controls lie 3.2 apart, above the ends.
    EXPECT_DOUBLE_EQ(items[0].points[0].y(), 27);
    EXPECT_DOUBLE_EQ(items[0].points[1].y() - items[0].points[3].y(), -3.2);
    // A line of zero width draws no note ties.
    CrossBarLine l = lineOf({notesBar({tiedNote(3, 1, 71, BowToNext::tie)}), notesBar({tiedNote(0, 1, 71)})});
    l.lefts = {0, 0, 0};
    l.heads = {std::nullopt, std::nullopt};
    EXPECT_TRUE(crossBarTieItems(computeCrossBarTies(l), 1, kInk).isEmpty());
}
