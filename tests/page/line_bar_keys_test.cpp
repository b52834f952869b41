/*
 * Checks what a bar's key and its marks take from the inputs of its line. Most tests change one
 * field of the four-bar line from fourBars() and read the result through lineBarKey or
 * lineBarMarks. The key holds what the bar's picture depends on, while passing states such as a
 * selected note or the step cursor go into the marks. Two tests add DisplayBars, which supplies
 * the copy without notes that chord-notes mode shows.
 */
#include "page/line_bar_keys.h"
#include "page/line_bar_slots.h"

#include "page/bar_view.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {

Note note(double start, int pitch) {
    return Note{.startBeat = start, .lengthBeats = 1, .pitchMidi = pitch};
}

// A line of four bars starting at song bar 8; bar 9 ends with a repeat start, bar 10 has notes.
LineBarKeyInputs fourBars() {
    LineBarKeyInputs in;
    in.firstBarIndex = 8;
    in.bars = {Bar::make({.notes = {note(0, 60)}}), Bar::make({.endBarline = Barline::repeatStart}),
               Bar::make({.notes = {note(1, 67), note(2, 69)}, .sectionLabel = QStringLiteral("B")}),
               Bar::make({.hidden = true})};
    in.barLengths = {4, 4, 3, 4};
    in.beatUnits = {1, 1, 1, 1};
    // TimeSig takes the denominator first, so {4, 3} is 3/4, which agrees with the length of 3
    // given for that bar above.
    in.shownTimeSigs = {std::nullopt, std::nullopt, TimeSig{4, 3}, TimeSig{4, 4}};
    in.slotSpans = {1, 1, 1, 1};
    in.nextLineFirstNote = note(0, 72);
    return in;
}

// Passes the stored bar as the one on display. Tests of chord-notes mode call lineBarKey
// themselves with the copy from DisplayBars.
BarKey keyAt(const LineBarKeyInputs& in, int i) {
    return lineBarKey(in, i, in.bars[i]);
}

} // namespace

TEST(LineBarKeys, BarFactsComeFromTheBarItsNeighboursAndTheLine) {
    LineBarKeyInputs in = fourBars();
    // The first bar has no neighbour to its left in the line, so its start barline has to come
    // from this field.
    in.barlineBeforeLine = Barline::doubleBarline;
    in.printHeaderGiven = true;
    const BarKey first = keyAt(in, 0);
    EXPECT_EQ(first.globalIndex, 8);
    EXPECT_TRUE(first.isFirstInLine);
    EXPECT_TRUE(first.followsPrintHeader);
    EXPECT_EQ(first.startBarline, Barline::doubleBarline);
    EXPECT_EQ(first.nextFirstNote, std::nullopt); // the next bar has no notes

    const BarKey second = keyAt(in, 1);
    EXPECT_FALSE(second.followsPrintHeader);
    // The next bar carries the label B. Its first note, starting at beat 1, also becomes this
    // bar's nextFirstNote.
    EXPECT_TRUE(second.nextStartsSection);
    EXPECT_EQ(second.nextFirstNote, note(1, 67));
    EXPECT_EQ(second.startBarline, Barline::normal);

    const BarKey third = keyAt(in, 2);
    // Taken from the end barline of the bar before, so one stored barline appears in the keys of
    // two bars.
    EXPECT_EQ(third.startBarline, Barline::repeatStart);
    EXPECT_EQ(third.lengthInBeats, 3);
    EXPECT_EQ(third.timeSig, (TimeSig{4, 3}));
    EXPECT_FALSE(third.sectionAtLineHead); // not at the line's head

    const BarKey last = keyAt(in, 3);
    EXPECT_TRUE(last.isLastInLine);
    EXPECT_TRUE(last.hidden);
    // previousHidden speaks of the bar to the left, which is visible here. The bar's own state is
    // in hidden.
    EXPECT_FALSE(last.previousHidden);
    EXPECT_EQ(last.nextFirstNote, note(0, 72)); // the next line's first note
}

TEST(LineBarKeys, ASectionAtTheLineHeadGivesWayToAnOpeningRepeat) {
    LineBarKeyInputs in = fourBars();
    in.bars[0] = Bar::make({.sectionLabel = QStringLiteral("A")});
    EXPECT_TRUE(keyAt(in, 0).sectionAtLineHead);
    // repeatBoth also opens a repeat, so it displaces the section's barline just as a plain repeat
    // start would.
    in.barlineBeforeLine = Barline::repeatBoth;
    EXPECT_FALSE(keyAt(in, 0).sectionAtLineHead);
}

// A bar with a start repeat of its own (as an import stores it on any bar) opens the repeat, at the
// line's head and further in, whatever barline stands before it.
TEST(LineBarKeys, ABarsOwnStartRepeatOpensTheRepeat) {
    // One bar with a leading repeat: its position in the line, the barline before it, and the
    // start barline that must result. An end repeat before it joins with its own start to give
    // repeatBoth.
    struct Case {
        int at;
        std::optional<Barline> before;
        Barline expected;
    };
    const QList<Case> cases{
        {0, std::nullopt, Barline::repeatStart},           {0, Barline::normal, Barline::repeatStart},
        {0, Barline::doubleBarline, Barline::repeatStart}, {0, Barline::repeatEnd, Barline::repeatBoth},
        {0, Barline::repeatStart, Barline::repeatStart},   {1, Barline::normal, Barline::repeatStart},
        {1, Barline::repeatEnd, Barline::repeatBoth},      {1, Barline::repeatBoth, Barline::repeatBoth},
    };
    for (const Case& c : cases) {
        // Puts the position in the hundreds and the barline's number below it, so a failing case
        // can be told apart. No barline counts as -1, which makes the first case -1.
        SCOPED_TRACE(c.at * 100 + (c.before ? int(*c.before) : -1));
        LineBarKeyInputs in = fourBars();
        in.bars[c.at] = Bar::make({.leadingRepeat = true, .sectionLabel = QStringLiteral("A")});
        // The barline before position 0 is a field of the line, while further in it is the
        // previous bar's end. Only the cases at position 0 may leave it empty, since the other
        // branch dereferences it.
        if (c.at == 0)
            in.barlineBeforeLine = c.before;
        else
            in.bars[c.at - 1] = Bar::make({.endBarline = *c.before});
        const BarKey key = keyAt(in, c.at);
        EXPECT_EQ(key.startBarline, c.expected);
        EXPECT_FALSE(key.sectionAtLineHead) << "the repeat stands in place of the section's double barline";
    }
}

TEST(LineBarKeys, SelectionsAndTheCursorMarkOnlyTheBarsTheyTouch) {
    LineBarKeyInputs in = fourBars();
    // The line covers song bars 8 to 11, so 20 belongs to no bar here and must simply be passed
    // over.
    in.selectedBars = {9, 20};
    // Pairs of song bar and chord index. The bar number is dropped in the marks: bar 10 gets {0,
    // 1} and bar 11 gets {2}.
    in.selectedChords = {{10, 1}, {10, 0}, {11, 2}};
    in.selectedBarline = 9; // the repeat start that ends bar 9
    in.selectedNote = NoteRef{10, 1};
    in.stepCursor = StepCursor{10, 2.0, -3};
    in.cursorAccidental = 1;
    in.noteNameFlash = NoteNameFlashAt{10, 2.0, QStringLiteral("A"), 7};

    EXPECT_FALSE(lineBarMarks(in, 0).barSelected);
    EXPECT_TRUE(lineBarMarks(in, 1).barSelected);
    // One selected barline reaches two keys: bar 9 sees it as its end, and bar 10 as the repeat
    // start at its head.
    EXPECT_TRUE(keyAt(in, 1).endBarlineSelected);
    EXPECT_TRUE(keyAt(in, 2).startRepeatSelected);
    const BarMarks b10 = lineBarMarks(in, 2);
    EXPECT_EQ(b10.selectedChordIndices, (QSet<int>{0, 1}));
    EXPECT_EQ(b10.selectedNoteIndex, 1);
    EXPECT_EQ(b10.cursorBeat, 2.0);
    EXPECT_EQ(b10.cursorStep, -3);
    EXPECT_EQ(b10.cursorAccidental, 1);
    ASSERT_TRUE(b10.noteNameFlash.has_value());
    EXPECT_EQ(b10.noteNameFlash->serial, 7);
    const BarMarks b11 = lineBarMarks(in, 3);
    EXPECT_EQ(b11.cursorBeat, std::nullopt);
    EXPECT_EQ(b11.selectedChordIndices, (QSet<int>{2}));
    // The key of a bar holds none of it: a selected note or a step cursor leaves the key as it was.
    for (int i = 0; i < 4; ++i) {
        // selectedBarline is left set on purpose, because endBarlineSelected and
        // startRepeatSelected are fields of the key and clearing it would change them.
        LineBarKeyInputs plain = in;
        plain.selectedBars.clear();
        plain.selectedChords.clear();
        plain.selectedNote.reset();
        plain.stepCursor.reset();
        plain.noteNameFlash.reset();
        EXPECT_TRUE(keyAt(plain, i) == keyAt(in, i)) << i;
    }

    // A selected plain barline before a bar is no selected repeat start.
    in.bars[1] = Bar::make();
    // selectedBarline is still 9 here. Only the kind of barline has changed, from a repeat start
    // to a normal one.
    EXPECT_FALSE(keyAt(in, 2).startRepeatSelected);
    in.selectedBarline.reset();
    // The second way to select a repeat: by the bar it ends, without selectedBarline. repeatBoth
    // counts because it also starts a repeat.
    in.selectedRepeatBars = {9};
    in.bars[1] = Bar::make({.endBarline = Barline::repeatBoth});
    EXPECT_TRUE(keyAt(in, 2).startRepeatSelected);
}

TEST(LineBarKeys, AnUnchangedBarKeepsAnEqualKeyAcrossRebuildsAlsoInChordNotesMode) {
    LineBarKeyInputs in = fourBars();
    in.chordNotesMode = true;
    // One object serves all three calls, as it keeps the copy for each position. A fresh one would
    // make another copy for the same source bar.
    DisplayBars shown;
    const BarKey before = lineBarKey(in, 2, shown.shown(2, in.bars[2], true));
    EXPECT_TRUE(before.bar->notes.isEmpty());
    EXPECT_FALSE(before.canAddNote);

    // Another bar of the line changes: bar 10's key stays equal.
    in.bars[0] = in.bars[0]->copyWith({.lyrics = QStringLiteral("la")});
    EXPECT_EQ(lineBarKey(in, 2, shown.shown(2, in.bars[2], true)), before);
    in.bars[2] = in.bars[2]->copyWith({.lyrics = QStringLiteral("so")});
    EXPECT_NE(lineBarKey(in, 2, shown.shown(2, in.bars[2], true)), before);
}

TEST(LineBarKeys, AChordEditInChordNotesModeKeepsTheBarsNotes) {
    const BarPtr source = Bar::make({.chordBars = {ChordBar{.lengthBeats = 4, .chord = QStringLiteral("C")}},
                                     .notes = {note(0, 60), note(1, 64)}});
    DisplayBars shown;
    const BarPtr copy = shown.shown(0, source, true);
    const BarPtr edited = copy->copyWith(
        {.chordBars = QList<ChordBar>{ChordBar{.lengthBeats = 4, .chord = QStringLiteral("Cmaj7")}}});
    const BarPtr handedOn = withSourceNotes(edited, source, true);
    EXPECT_EQ(handedOn->notes, source->notes);
    EXPECT_EQ(handedOn->chordBars.first().chord, "Cmaj7");
    // Outside the mode the very same object comes back, with its notes still empty, since there
    // the bar on display is the source itself and an edit already holds the notes.
    EXPECT_EQ(withSourceNotes(edited, source, false), edited);
}

TEST(LineBarKeys, TheVisibleNumberTheSelectedMarkerAndTheMovedNote) {
    LineBarKeyInputs in = fourBars();
    // The hidden last bar repeats the 9 of the bar before it, as it adds nothing to the count.
    in.visibleBarNumbers = {7, 8, 9, 9};
    // Bar 3 lies outside this line, yet the marks carry the reference unfiltered, unlike the
    // selected note.
    in.selectedMarker = MarkerRef{3, MarkerKind::fine};
    in.selectedNote = NoteRef{10, 1};
    in.noteMoved = true;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(keyAt(in, i).visibleNumber, in.visibleBarNumbers[i]) << i;
        const BarMarks m = lineBarMarks(in, i);
        EXPECT_EQ(m.markerSelection, in.selectedMarker) << "the same in every bar";
        EXPECT_EQ(m.noteMovedHere, i == 2) << "only the selected note's bar";
    }
    in.noteMoved = false;
    EXPECT_FALSE(lineBarMarks(in, 2).noteMovedHere);
    // Without the list a bar counts by its song index.
    in.visibleBarNumbers.clear();
    // Counting starts at one: 8 for the line's first bar, plus 1 for the position, plus 1.
    EXPECT_EQ(keyAt(in, 1).visibleNumber, 10);
}
