/*
 * Checks how the width of a line is shared among its bars, and which staff, note and lyrics facts
 * a line reports. Songs built from a few bar changes become LineData through lineOf, which
 * computeBarWidths or the line queries then read together with settings. Most width cases sit in
 * one table run by a single parameterised test; multi-bar rests and lines without slots have tests
 * of their own. The expected numbers follow from demands per bar, so a changed weight or limit in
 * the balancing shifts several rows at once.
 */
#include "page/line_balance.h"

#include "model/song_builders.h"
#include "page/page_geometry.h"

#include <gtest/gtest.h>

namespace cv {
namespace {

using test::barsWith;
using test::songOf;

// Builds the data of the song's first line, index 0. The settings shape both the geometry and the
// line, so a test may build with one set and query with another to see which one decides.
LineData lineOf(const SongPtr& song, const AppSettings& settings = {}) {
    const PageGeometry geometry(PageGeometryInputs{.song = song, .settings = settings});
    return buildLineData(*song, 0, settings, false, geometry, {});
}

// Quarter notes (or rests) starting at the given beats.
Bar::Changes notesAt(QList<double> beats) {
    // Pitch and length are the same throughout, so what differs between the cases is the number
    // and place of the starts.
    QList<Note> notes;
    for (double b : beats)
        notes << Note{.startBeat = b, .lengthBeats = 0.5, .pitchMidi = 72};
    return {.notes = notes};
}

// The size check is fatal but leaves just this helper; the calling test runs on. The tolerance of
// 0.05 covers expected widths rounded to two decimals, such as 275.96.
void expectWidths(const QList<double>& actual, const QList<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 0.05) << "bar " << i;
}

AppSettings chartSettings() {
    AppSettings s;
    s.showNotationInModeA = false;
    return s;
}

// Changes are keyed by bar index from 0, and bars not named keep their defaults. The name becomes
// part of the test name, so it must be unique and made of letters, digits or underscores.
struct BalanceCase {
    const char* name;
    QList<std::pair<int, Bar::Changes>> changes; // on four bars of one line
    AppSettings settings;
    double available;
    QList<double> widths;
};

class Balance : public ::testing::TestWithParam<BalanceCase> {};

TEST_P(Balance, Widths) {
    const BalanceCase& c = GetParam();
    const LineData line = lineOf(songOf(barsWith(4, c.changes)), c.settings);
    const QList<double> widths = computeBarWidths(line, c.settings, c.available);
    expectWidths(widths, c.widths);
    double sum = 0;
    for (double w : widths)
        sum += w;
    // With no width to share, the expected zeros already say everything.
    if (c.available > 0) {
        EXPECT_NEAR(sum, c.available, 0.5); // the line is filled
    }
}

// A chart row goes by beats: 4 + 2 + 4 + 4 = 14 over 1400 gives 100 per beat; the 2/4 lasts until
// the next signature, so bar 2 has to restore 4/4. In the other rows demand is 2 plus the starts.
// For busyBarClamped the demands sum to 19, and the busy bar would get 250 + (10 × 1000 / 19 −
// 250) × 0.45 = 374.3, above the limit of 362.5; the remaining 637.5 split three ways gives 212.5.
INSTANTIATE_TEST_SUITE_P(
    Table, Balance,
    ::testing::Values(
        // A chart line: proportional to bar lengths, so a 2/4 bar is half as wide as a 4/4 bar.
        BalanceCase{"chartByLength",
                    {{1, {.timeSigDenominator = 4, .timeSigNumerator = 2}},
                     {2, {.timeSigDenominator = 4, .timeSigNumerator = 4}}},
                    chartSettings(),
                    1400,
                    {400, 200, 400, 400}},
        BalanceCase{"chartIgnoresNotes",
                    {{3, notesAt({0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5})}},
                    chartSettings(),
                    1000,
                    {250, 250, 250, 250}},
        // 1, 1, 1 and 8 starts: demands 3, 3, 3, 10; the busy bar stops at 1.45 × 250, the others share the
        // rest.
        BalanceCase{"busyBarClamped",
                    {{0, notesAt({0})},
                     {1, notesAt({0})},
                     {2, notesAt({0})},
                     {3, notesAt({0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5})}},
                    {},
                    1000,
                    {212.5, 212.5, 212.5, 362.5}},
        // Without notes the chord starts count: demand 2 + 2 against 1 + 2; start values 250 + (d × 1000 / 13
        // − 250) × 0.45.
        BalanceCase{"chordStarts",
                    {{0, {.chordBars = QList<ChordBar>{test::chord("C", 0, 2), test::chord("F", 2, 2)}}},
                     {1, {.chordBars = QList<ChordBar>{test::chord("G")}}},
                     {2, {.chordBars = QList<ChordBar>{test::chord("G")}}},
                     {3, {.chordBars = QList<ChordBar>{test::chord("G")}}}},
                    {},
                    1000,
                    {275.96, 241.35, 241.35, 241.35}},
        // Repeat signs: the bar closing one and the bar after a repeat start gain 1.5 each (demands 2, 3.5,
        // 2, 3.5).
        BalanceCase{"repeatSigns",
                    {{1, {.endBarline = Barline::repeatEnd}}, {2, {.endBarline = Barline::repeatStart}}},
                    {},
                    1000,
                    {219.32, 280.68, 219.32, 280.68}},
        // Starts equal to a thousandth count once, a note at the bar end not at all: demand 3 against 2.
        BalanceCase{
            "startsCountedOnce", {{0, notesAt({0, 0.0004, 4})}}, {}, 1000, {287.5, 237.5, 237.5, 237.5}},
        BalanceCase{"zeroWidth", {}, {}, 0, {0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// A rest of three bars from index 1 takes one slot, so six bars make four slots of 250. Widths
// stay indexed by bar: the swallowed bars 2 and 3 get 0, and their left edges coincide with that
// of bar 4 at 500. The list of lefts has one entry more than the widths, the line's right end.
TEST(Balance, MultiRestSlotIsBalancedLikeItsHead) {
    AppSettings modeB;
    modeB.globalModus = SongModus::modeB;
    const LineData line = lineOf(songOf(barsWith(6, {{1, {.multiRestCount = 3}}})), modeB);
    ASSERT_EQ(line.slotCount, 4);
    EXPECT_EQ(slotHeadsOf(line), (QList<int>{0, 1, 4, 5}));
    const QList<double> widths = computeBarWidths(line, modeB, 1000);
    expectWidths(widths, {250, 250, 0, 0, 250, 250});
    EXPECT_EQ(barLeftsOf(widths), (QList<double>{0, 250, 500, 500, 500, 750, 1000}));
}

// Two different kinds of nothing: a line without bars gives an empty list, while two bars with a
// slot count of 0 still give one zero each. Even without widths the lefts hold the starting 0.
TEST(Balance, NoSlotGivesNoWidth) {
    LineData empty;
    EXPECT_TRUE(computeBarWidths(empty, {}, 1000).isEmpty());
    EXPECT_EQ(barLeftsOf({}), QList<double>{0});
    LineData noSlots = lineOf(songOf(barsWith(2, {})));
    noSlots.slotCount = 0;
    expectWidths(computeBarWidths(noSlots, {}, 1000), {0, 0});
}

TEST(LineFacts, StaffNotesAndLyrics) {
    AppSettings modeA;
    // Slashes in three bars and notation switched off in the fourth leave no bar with notes, and
    // so no staff either.
    const LineData chart = lineOf(songOf(barsWith(4, {{0, {.slashes = BarSlashes::on}},
                                                      {1, {.slashes = BarSlashes::on}},
                                                      {2, {.slashes = BarSlashes::on}},
                                                      {3, {.showNotation = BarShowNotation::off}}})));
    EXPECT_FALSE(lineShowsNotes(chart, modeA));
    EXPECT_FALSE(lineHasStaff(chart, modeA));
    // Staff and notes are separate answers: in mode B with notation hidden the staff stays while
    // the notes go. The same line data shows notes again when asked with mode A.
    AppSettings modeBNoNotation;
    modeBNoNotation.globalModus = SongModus::modeB;
    modeBNoNotation.showNotationInModeB = false;
    const LineData plain = lineOf(songOf(barsWith(4, {})));
    EXPECT_TRUE(lineHasStaff(plain, modeBNoNotation));
    EXPECT_FALSE(lineShowsNotes(plain, modeBNoNotation)); // notation follows the bar's effective mode
    EXPECT_TRUE(lineShowsNotes(plain, modeA));

    // The bar that heads a multi-bar rest does not show its lyrics, so the text reserves no
    // height.
    const LineData restLyrics =
        lineOf(songOf(barsWith(4, {{0, {.lyrics = QStringLiteral("la"), .multiRestCount = 2}}})));
    EXPECT_FALSE(lineHasVisibleLyrics(restLyrics));
    EXPECT_EQ(lyricsZoneHeight(restLyrics, modeA), 0);
    // One bar with lyrics is enough to open the zone for the whole line, even the last one.
    const LineData lyrics = lineOf(songOf(barsWith(4, {{3, {.lyrics = QStringLiteral("la")}}})));
    EXPECT_NEAR(lyricsZoneHeight(lyrics, modeA), 24.9, 1e-9);
    // The line was built with lyrics shown; the settings passed to the query alone close the zone.
    AppSettings hidden;
    hidden.showLyricsRaw = false;
    EXPECT_EQ(lyricsZoneHeight(lyrics, hidden), 0);
}

} // namespace
} // namespace cv
