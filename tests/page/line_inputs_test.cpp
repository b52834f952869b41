/*
 * Checks what buildLineData gathers for one line of a song: its bars and slots, meters, header,
 * repeats, voicings and the notes that reach over its ends. Each test builds a small song in which
 * only a few bars differ from plain ones, then reads the line through inputLine, which makes the
 * geometry first. The last test covers lyricsOnlyChanges, which compares two whole songs.
 */
#include "page/line_inputs.h"

#include "model/song_builders.h"
#include "page/page_geometry.h"

#include <gtest/gtest.h>

namespace cv {
namespace {

using test::barsWith;
using test::plainBars;
using test::songOf;

// The geometry gets the same song, settings and print flag as buildLineData, so the two cannot
// disagree about where a line starts. It gets no volta pairs, so a test that needs them makes its
// own geometry.
LineData inputLine(const SongPtr& song, int line, bool print = false, const AppSettings& settings = {},
                   const QList<BarVoicings>& voicings = {}) {
    const PageGeometry geometry(PageGeometryInputs{.song = song, .settings = settings, .print = print});
    return buildLineData(*song, line, settings, print, geometry, voicings);
}

TEST(LineInputs, BarsOfTheLine) {
    const SongPtr song = songOf(plainBars(10));
    const LineData d = inputLine(song, 1);
    EXPECT_EQ(d.firstBarIndex, 4);
    ASSERT_EQ(d.bars.size(), 4);
    EXPECT_EQ(d.bars[0], song->bars[4]); // the song's bar objects
    EXPECT_EQ(d.slotSpans, (QList<int>{1, 1, 1, 1}));
    EXPECT_EQ(d.slotCount, 4);
    EXPECT_EQ(d.barLengths, (QList<double>{4, 4, 4, 4}));
    // Numbers count from one, so the bar at index 4 is number 5.
    EXPECT_EQ(d.visibleBarNumbers, (QList<int>{5, 6, 7, 8}));
    const LineData last = inputLine(song, 2);
    EXPECT_EQ(last.bars.size(), 2);
    const LineData past = inputLine(song, 3);
    EXPECT_TRUE(past.bars.isEmpty());
    EXPECT_EQ(past.slotCount, 0);
}

TEST(LineInputs, MultiRestCountsAsOneSlot) {
    const SongPtr song = songOf(barsWith(6, {{1, {.multiRestCount = 3}}}));
    const LineData d = inputLine(song, 0);
    EXPECT_EQ(d.bars.size(), 6); // three slots before it and the rest: four slots in the line
    // The rest's first bar carries the whole span of 3 and the two bars it covers carry 0, so the
    // spans add up to the six bars.
    EXPECT_EQ(d.slotSpans, (QList<int>{1, 3, 0, 0, 1, 1}));
    EXPECT_EQ(d.slotCount, 4);
}

// Lengths and units count in quarters: a bar lasts num * 4 / den, so 6/8 gives 3. The unit for 6/8
// and 12/8 is a dotted quarter, 1.5, while 3/8 and 5/8 count in eighths, 0.5.
struct MeterCase {
    int num;
    int den;
    double unit;
    double length;
};

class Meters : public ::testing::TestWithParam<MeterCase> {};

TEST_P(Meters, BeatUnitAndLength) {
    const MeterCase& c = GetParam();
    // The change sits on bar 2, inside the line, so there is a bar before it and one after it to
    // compare.
    const SongPtr song = songOf(barsWith(4, {{2, {.timeSigDenominator = c.den, .timeSigNumerator = c.num}}}));
    const LineData d = inputLine(song, 0);
    EXPECT_EQ(d.beatUnits[2], c.unit);
    EXPECT_EQ(d.barLengths[2], c.length);
    EXPECT_EQ(d.barLengths[3], c.length); // in force after the change
    ASSERT_TRUE(d.shownTimeSigs[2].has_value());
    EXPECT_EQ(*d.shownTimeSigs[2], (TimeSig{c.den, c.num}));
    // The new meter governs this bar's length, but the signature is shown only where it changes.
    EXPECT_FALSE(d.shownTimeSigs[3].has_value());
    EXPECT_FALSE(d.shownTimeSigs[1].has_value());
}

INSTANTIATE_TEST_SUITE_P(Table, Meters,
                         ::testing::Values(MeterCase{6, 8, 1.5, 3}, MeterCase{3, 8, 0.5, 1.5},
                                           MeterCase{5, 8, 0.5, 2.5}, MeterCase{12, 8, 1.5, 6},
                                           MeterCase{3, 4, 1, 3}, MeterCase{2, 2, 2, 4}));

TEST(LineInputs, HiddenBarsBeforeTheLineLowerItsNumbers) {
    const SongPtr song = songOf(barsWith(8, {{1, {.hidden = true}}, {5, {.hidden = true}}}));
    // Bar 1 is hidden, so bar 4 is number 4 instead of 5. Bar 5, itself hidden, repeats that 4,
    // and bars 6 and 7 go on with 5 and 6.
    EXPECT_EQ(inputLine(song, 1).visibleBarNumbers, (QList<int>{4, 4, 5, 6}));
}

TEST(LineInputs, PrintHeaderOnTheFirstLineOrEveryLine) {
    const SongPtr one = songOf(plainBars(4), {.timeSigNumerator = 3, .keySigFlats = 2, .clef = Clef::bass});
    const LineData d = inputLine(one, 0, true);
    ASSERT_TRUE(d.printHeader.has_value());
    EXPECT_EQ(d.printHeaderWidth, 145);
    EXPECT_EQ(*d.printHeader, (PrintHeaderSpec{.height = 82,
                                               .modeB = false,
                                               .bassClef = true,
                                               .sharps = 0,
                                               .flats = 2,
                                               .numerator = 3,
                                               .denominator = 4,
                                               .firstLine = true,
                                               .repeatStart = false}));
    EXPECT_FALSE(inputLine(one, 0, false).printHeader.has_value()); // never on screen

    // The change to 6/8 falls on bar 4, the first bar of the second line, so the header's
    // signature and the one in force differ there.
    const SongPtr two = songOf(barsWith(8, {{4, {.timeSigDenominator = 8, .timeSigNumerator = 6}}}));
    EXPECT_TRUE(inputLine(two, 0, true).printHeader.has_value());
    const LineData second = inputLine(two, 1, true);
    EXPECT_FALSE(second.printHeader.has_value());
    // Without a header the line must also reserve no width for one.
    EXPECT_EQ(second.printHeaderWidth, 0);
    AppSettings repeated;
    repeated.showRepeatedHeaders = true;
    repeated.globalModus = SongModus::modeB;
    const LineData again = inputLine(two, 1, true, repeated);
    ASSERT_TRUE(again.printHeader.has_value());
    EXPECT_FALSE(again.printHeader->firstLine);
    EXPECT_TRUE(again.printHeader->modeB);
    // The header takes the height of a mode B line, against 82 in the first case.
    EXPECT_EQ(again.printHeader->height, 160);
    EXPECT_EQ(again.printHeader->numerator, 4); // the song's own signature, not the 6/8 in force
}

TEST(LineInputs, RepeatStartAtTheLineStart) {
    // Three ways for a repeat to open at a line's head: the song's first bar with its own start,
    // the previous line's end barline, and a later line's first bar with its own start.
    const SongPtr song = songOf(barsWith(12, {{0, {.leadingRepeat = true}},
                                              {3, {.endBarline = Barline::repeatBoth}},
                                              {8, {.leadingRepeat = true}}}));
    AppSettings every;
    every.showRepeatedHeaders = true;
    const LineData first = inputLine(song, 0, true, every);
    // No bar stands before the song's first, so this value comes from that bar's own leading
    // repeat. A plain song leaves it empty, as the last check shows.
    EXPECT_EQ(first.barlineBeforeLine, Barline::repeatStart);
    EXPECT_TRUE(first.printHeader->repeatStart);
    const LineData second = inputLine(song, 1, true, every);
    EXPECT_EQ(second.barlineBeforeLine, Barline::repeatBoth);
    EXPECT_TRUE(second.printHeader->repeatStart);
    const LineData third = inputLine(song, 2, true, every);
    // On a later line this field keeps to the end barline of bar 7. The own repeat of bar 8
    // reaches the header separately.
    EXPECT_EQ(third.barlineBeforeLine, Barline::normal);
    EXPECT_TRUE(third.printHeader->repeatStart); // the line's first bar's own leading repeat
    EXPECT_FALSE(inputLine(songOf(plainBars(4)), 0).barlineBeforeLine.has_value());
}

TEST(LineInputs, ChordNotesModeBecomesRootOnlyForStaffNotation) {
    const SongPtr song = songOf(barsWith(4, {{1, {.autoChordNotesMode = AutoChordNotesMode::triad}}}));
    using M = AutoChordNotesMode;
    EXPECT_EQ(inputLine(song, 0).chordNotesModes, (QList<M>{M::none, M::triad, M::none, M::none}));
    AppSettings modeB;
    modeB.globalModus = SongModus::modeB;
    // Only bars without a mode of their own become root. The triad set on bar 1 stays.
    EXPECT_EQ(inputLine(song, 0, false, modeB).chordNotesModes,
              (QList<M>{M::root, M::triad, M::root, M::root}));
    // With the notation switched off there is no staff to fill, so mode B alone must not bring in
    // the roots.
    modeB.showNotationInModeB = false;
    EXPECT_EQ(inputLine(song, 0, false, modeB).chordNotesModes,
              (QList<M>{M::none, M::triad, M::none, M::none}));
}

TEST(LineInputs, VoicingsOfTheLinesBars) {
    using M = AutoChordNotesMode;
    QList<BarVoicings> all;
    // Each voicing holds the single pitch 60 + b, so a pitch found in the line tells which song
    // bar it came from.
    for (int b = 0; b < 5; ++b) // one short of the song: the cut stays inside the list
        all << BarVoicings{QList<int>{60 + b}};
    // Only a bar that draws triads draws from its voicing; the others carry none, so that a new
    // voicing is no change of theirs.
    for (const auto& [mode, kept] : {std::pair{M::triad, true}, {M::root, false}, {M::none, false}}) {
        SCOPED_TRACE(int(mode));
        const SongPtr song = songOf(barsWith(6, {{4, {.autoChordNotesMode = mode}}}));
        const LineData d = inputLine(song, 1, false, {}, all);
        // The line holds bars 4 and 5, but the list ends at bar 4, so one entry is left for two
        // bars.
        ASSERT_EQ(d.voicings.size(), 1);
        if (kept) {
            ASSERT_EQ(d.voicings[0].size(), 1);
            // 64 is 60 + 4, the voicing of song bar 4, so the list is cut at the line's first bar
            // and not read from its start.
            EXPECT_EQ(d.voicings[0][0], QList<int>{64});
        } else {
            EXPECT_TRUE(d.voicings[0].isEmpty());
        }
    }
}

TEST(LineInputs, NotesAcrossTheLineEnds) {
    // Starts at beat 3 and lasts one beat, so it ends with its bar and its tie runs over the
    // line's end into bar 4.
    const Note tied{.startBeat = 3, .lengthBeats = 1, .pitchMidi = 67, .bowToNext = BowToNext::tie};
    const Note plain{.startBeat = 0, .lengthBeats = 2, .pitchMidi = 65};
    // Carries a tie as well, so the check on the third line shows that isRest alone rules the note
    // out.
    const Note rest{.startBeat = 3, .lengthBeats = 1, .isRest = true, .bowToNext = BowToNext::tie};
    const SongPtr song = songOf(barsWith(12, {{3, {.notes = QList<Note>{plain, tied}}},
                                              {4, {.notes = QList<Note>{plain}}},
                                              {7, {.notes = QList<Note>{rest}}}}));
    const LineData second = inputLine(song, 1);
    EXPECT_EQ(second.prevLineLastBowedNote, tied);
    EXPECT_FALSE(second.nextLineFirstNote.has_value()); // bar 8 has no notes
    // Bar 4 supplies the same note to two lines: it is the first line's next note and the second
    // line's own.
    EXPECT_EQ(inputLine(song, 0).nextLineFirstNote, plain);
    EXPECT_FALSE(inputLine(song, 0).prevLineLastBowedNote.has_value());
    EXPECT_FALSE(inputLine(song, 2).prevLineLastBowedNote.has_value()); // a rest is not tied on

    const Note slurred{.startBeat = 3, .lengthBeats = 1, .pitchMidi = 72, .bowToNext = BowToNext::slur};
    const SongPtr legato = songOf(barsWith(8, {{3, {.notes = QList<Note>{plain, slurred}}}}));
    EXPECT_EQ(inputLine(legato, 1).prevLineLastBowedNote, slurred);
}

TEST(LineInputs, RowsFromThePageGeometry) {
    const SongPtr song = songOf(barsWith(8, {{5, {.modus = BarModus::modeB, .segnoMarker = true}}}),
                                {.voltaPairs = {VoltaPair::make(4, 4, 5, 5)}});
    // Made here and not through inputLine, because the volta row needs the pairs handed to the
    // geometry.
    const PageGeometry g(PageGeometryInputs{.song = song, .print = true, .voltaPairs = song->voltaPairs});
    const LineData d = buildLineData(*song, 1, {}, true, g, {});
    EXPECT_EQ(d.markerRowHeight, g.lineMarkerHeight(1));
    EXPECT_GT(d.markerRowHeight, 20); // a printed segno is deeper than the plain row
    EXPECT_EQ(d.voltaRowHeight, 16);
    // Bar 5 alone is set to mode B, yet it turns the whole line, whose bars then take the height
    // of 160.
    EXPECT_TRUE(d.lineInModeB);
    EXPECT_EQ(d.barHeight, 160);
    EXPECT_EQ(d.printBottomPad, 35);
    EXPECT_FALSE(inputLine(song, 1).printBottomPad.has_value());
}

TEST(LineInputs, LineBreakButtonsOnScreen) {
    const SongPtr song = songOf(plainBars(8));
    const LineData first = inputLine(song, 0);
    const LineData second = inputLine(song, 1);
    EXPECT_TRUE(first.canPushDown);
    EXPECT_TRUE(first.canPullUp);
    EXPECT_FALSE(second.canPullUp); // no line after it
    // The same line could be pushed down on screen, so print alone takes the button away.
    EXPECT_FALSE(inputLine(song, 0, true).canPushDown);
}

// A change of lyrics alone names its bars; any other change of a bar or of the song names none, as it
// may reach lines that do not hold the bar.
TEST(LineInputs, LyricsOnlyChanges) {
    const SongPtr before = songOf(barsWith(12, {{3, {.lyrics = QStringLiteral("la")}}}));
    const auto edited = [&](const QList<std::pair<int, Bar::Changes>>& changes, SongFields fields = {}) {
        // Copies the list of shared pointers, so bars without a change stay the same objects in
        // both songs.
        QList<BarPtr> bars = before->bars;
        for (const auto& [bar, change] : changes)
            bars[bar] = bars[bar]->copyWith(change);
        fields.bars = bars;
        // Keeps the old title unless a case gives one, so that a difference in title arises only
        // where it is meant to.
        if (fields.title.isEmpty()) fields.title = before->title;
        return Song::make(std::move(fields));
    };
    struct Case {
        const char* what;
        SongPtr now;
        // An empty list means that nothing changed, while no list at all means that the change
        // goes beyond lyrics, so the two must not be mixed up.
        std::optional<QList<int>> changed;
    };
    const std::vector<Case> cases{
        {"the same bars", edited({}), QList<int>{}},
        {"two lyrics", edited({{3, {.lyrics = QStringLiteral("lo")}}, {9, {.lyrics = QStringLiteral("li")}}}),
         QList<int>{3, 9}},
        {"a lyric and a chord",
         edited(
             {{3, {.lyrics = QStringLiteral("lo")}},
              {5,
               {.chordBars = QList<ChordBar>{ChordBar{.lengthBeats = 4, .chord = QStringLiteral("G7")}}}}}),
         std::nullopt},
        {"a lyric and its bar's line break",
         edited({{3, {.breakAfter = true, .lyrics = QStringLiteral("lo")}}}), std::nullopt},
        {"a lyric and a hidden bar", edited({{3, {.lyrics = QStringLiteral("lo")}}, {4, {.hidden = true}}}),
         std::nullopt},
        {"a lyric and the title",
         edited({{3, {.lyrics = QStringLiteral("lo")}}}, {.title = QStringLiteral("New")}), std::nullopt},
        {"a bar more", songOf(barsWith(13, {{3, {.lyrics = QStringLiteral("la")}}})), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lyricsOnlyChanges(*before, *c.now), c.changed);
    }
}

} // namespace
} // namespace cv
