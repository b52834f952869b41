/*
 * Pins the page layout to fixed numbers: row heights, line tops, bar rectangles, hit tests and the
 * comparison of line layouts. Tests build a small song in memory, hand it with settings and the
 * print flag to PageGeometry, and ask the result by line or bar index. Down the page the parts add
 * up: title room, 32 of top pad, then for each line its marker and volta rows followed by its
 * system height. Bar edges come from an even grid unless a test passes a map of line layouts.
 * Expected values in later tests reuse numbers set in earlier ones, such as 88 for the left pad
 * and 17 for the number strip, so one changed constant fails tests far apart.
 */
#include "page/page_geometry.h"

#include "buses/tool_mode_controllers.h"
#include "model/song_builders.h"
#include "page/marker_glyphs.h"

#include <gtest/gtest.h>

namespace cv {
namespace {

using test::barsWith;
using test::plainBars;
using test::songOf;

// Passes no volta pairs, line layouts or beat anchors. A test that needs one of these builds
// PageGeometryInputs itself, because the pairs have to be set there even when the song already
// holds them.
PageGeometry geometryOf(SongPtr song, bool print = false, AppSettings settings = {}) {
    return PageGeometry(
        PageGeometryInputs{.song = std::move(song), .settings = std::move(settings), .print = print});
}

// One line of four bars; the changes apply to its bars.
SongPtr oneLine(const QList<std::pair<int, Bar::Changes>>& changes = {}) {
    // Each key is a bar index from 0 to 3. Bars without an entry stay plain.
    return songOf(barsWith(4, changes));
}

// Both layouts end at the same right edge: 88 + 1176 and 36 + 1228 are both 1264. The screen grid
// gives 294 to each of four bars, a width the hit tests below rely on.
TEST(PageFrame, MarginsAndGrid) {
    EXPECT_EQ(sheetLeftPad(false), 88);
    EXPECT_EQ(sheetLeftPad(true), 36);
    EXPECT_EQ(barGridWidth(false), 1176);
    EXPECT_EQ(barGridWidth(true), 1228);
}

// The system height leaves out the marker and volta rows, which is why the segno row expects 20
// above but the same 136 as a plain line. Whoever stacks lines has to add both values.
struct LineHeightCase {
    const char* name;
    Bar::Changes change; // on bar 1 of a one-line song
    bool print;
    double above;  // marker + volta rows
    double bars;   // bar row
    double system; // lineSystemHeight
};

// The instantiation prefix makes this suite Table/LineHeights, so it does not clash with the plain
// TEST cases of the same name, which use no fixture. A test filter needs a wildcard in front to
// run both.
class LineHeights : public ::testing::TestWithParam<LineHeightCase> {};

// On screen a plain line is 17 for the number strip + 82 + 37 below = 136. Lyrics or a jump
// replace that 37 with their own row and a pad of 20: 17 + 82 + 24.9 + 20 = 143.9, or 17 + 82 + 21
// + 20 = 140. Print has no strip and puts its bottom pad of 35 under whatever rows there are.
TEST_P(LineHeights, RowsAndSystemHeight) {
    const LineHeightCase& c = GetParam();
    const PageGeometry g = geometryOf(oneLine({{1, c.change}}), c.print);
    // In print the names' room lies between those rows and the bars.
    EXPECT_DOUBLE_EQ(g.lineAboveRowHeight(0), c.above + g.linePrintNameRoom(0));
    EXPECT_DOUBLE_EQ(g.lineBarHeight(0), c.bars);
    // Sums with 24.9 are not exact in binary, so the system height gets a tolerance.
    EXPECT_NEAR(g.lineSystemHeight(0), c.system, 1e-9);
}

// Default settings: lyrics 13 pt shown, notation in mode A on, print rows expanded.
INSTANTIATE_TEST_SUITE_P(
    Table, LineHeights,
    ::testing::Values(LineHeightCase{"plain", {}, false, 0, 82, 136},
                      LineHeightCase{"lyrics", {.lyrics = QStringLiteral("la")}, false, 0, 82, 143.9},
                      LineHeightCase{"jump", {.jumpInstruction = JumpInstruction::dc}, false, 0, 82, 140},
                      LineHeightCase{
                          "lyricsAndJump",
                          {.jumpInstruction = JumpInstruction::toCoda, .lyrics = QStringLiteral("la")},
                          false,
                          0,
                          82,
                          17 + 82 + 24.9 + 21 + 20},
                      LineHeightCase{"segno", {.segnoMarker = true}, false, 20, 82, 136},
                      LineHeightCase{"fine", {.fineMarker = true}, false, 20, 82, 136},
                      LineHeightCase{"section", {.sectionLabel = QStringLiteral("A")}, false, 20, 82, 136},
                      LineHeightCase{"emptySectionLabel", {.sectionLabel = QString()}, false, 0, 82, 136},
                      LineHeightCase{"modeB", {.modus = BarModus::modeB}, false, 0, 140, 194},
                      LineHeightCase{"modeBPrint", {.modus = BarModus::modeB}, true, 0, 160, 160 + 35},
                      LineHeightCase{"printPlain", {}, true, 0, 82, 82 + 35},
                      LineHeightCase{"printLyricsJump",
                                     {.jumpInstruction = JumpInstruction::ds, .lyrics = QStringLiteral("la")},
                                     true,
                                     0,
                                     82,
                                     82 + 24.9 + 21 + 35}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineHeights, EmptySlotPastTheLastLineIsAPlainLine) {
    const PageGeometry g = geometryOf(oneLine({{0, {.lyrics = QStringLiteral("x"), .segnoMarker = true}}}));
    EXPECT_EQ(g.lineBarCount(5), 0);
    EXPECT_DOUBLE_EQ(g.lineSystemHeight(5), 136);
    EXPECT_DOUBLE_EQ(g.lineAboveRowHeight(5), 0);
}

TEST(LineHeights, LyricsFollowTheSettings) {
    const SongPtr song = oneLine({{2, {.lyrics = QStringLiteral("words")}}});
    AppSettings big;
    big.lyricsFontSize = 20;
    // The lyrics row is font size times 1.3 plus 8: 34 here, and 24.9 at the default 13.
    EXPECT_NEAR(geometryOf(song, false, big).lineLyricsHeight(0), 20 * 1.3 + 8, 1e-9);
    AppSettings hidden;
    hidden.showLyricsRaw = false;
    EXPECT_EQ(geometryOf(song, false, hidden).lineLyricsHeight(0), 0);
    // Hidden lyrics take no room, but the line still reports having them. Code that reserves space
    // must go by the height, not by this flag.
    EXPECT_TRUE(geometryOf(song, false, hidden).lineHasLyrics(0));
}

// Without the rest, the same lyrics on bar 0 would give a row of 24.9.
TEST(LineHeights, LyricsOfAMultiRestDoNotCount) {
    // Bars 0-2 are one multi-bar rest; its head carries lyrics.
    const SongPtr song = songOf(barsWith(4, {{0, {.lyrics = QStringLiteral("la"), .multiRestCount = 3}}}));
    EXPECT_FALSE(geometryOf(song).lineHasLyrics(0));
    EXPECT_EQ(geometryOf(song).lineLyricsHeight(0), 0);
}

// The global mode reaches a line only through bars that set no mode of their own.
TEST(LineHeights, GlobalModeBMakesEveryInheritingLineAStaffLine) {
    AppSettings modeB;
    modeB.globalModus = SongModus::modeB;
    const PageGeometry g = geometryOf(oneLine(), false, modeB);
    EXPECT_TRUE(g.lineHasEffectiveModeB(0));
    EXPECT_EQ(g.lineBarHeight(0), 140);
    EXPECT_EQ(g.barHeight(), 140);
    // All four bars need the override, since a single bar in mode B is enough to make the whole
    // line a staff line of 140.
    const PageGeometry forced = geometryOf(oneLine({{0, {.modus = BarModus::modeA}},
                                                    {1, {.modus = BarModus::modeA}},
                                                    {2, {.modus = BarModus::modeA}},
                                                    {3, {.modus = BarModus::modeA}}}),
                                           false, modeB);
    EXPECT_FALSE(forced.lineHasEffectiveModeB(0));
    EXPECT_EQ(forced.barHeight(), 140); // the header follows the global mode only
}

// A printed line in mode A hangs its barlines below its bar row and the next line's chord names rise
// above theirs: the pad between them grows past the density's value, a marker row above the next line
// gives room of its own, and the last line keeps the density's pad.
// In print each line keeps, between its volta row and its bars, the room its chord names rise above
// the bars: the line's top stays above everything it draws.
TEST(PrintNameRoom, EveryPrintedLineHoldsItsChordNamesBelowItsTop) {
    // Compact density gives a line in mode A with notes a bottom pad of 30, the number the pad
    // checks below start from.
    AppSettings compact;
    compact.printRowDensity = PrintRowDensity::compact;
    const PageGeometry two = geometryOf(songOf(barsWith(8, {})), true, compact);
    // The name room and the pad of 30 belong to this kind of line, so the test stops here if the
    // line turns out to be another kind.
    ASSERT_EQ(two.lineIsModeAWithNotes(0), true);
    const double room = two.linePrintNameRoom(1);
    EXPECT_GT(room, 10);
    // The first line gets the same room as the second, although no line stands above it.
    EXPECT_EQ(two.linePrintNameRoom(0), room);
    EXPECT_DOUBLE_EQ(two.lineBarRowTop(1) - two.lineTopY(1), room);
    // Marker and volta rows stand above that room.
    const PageGeometry marked = geometryOf(songOf(barsWith(8, {{5, {.segnoMarker = true}}})), true, compact);
    EXPECT_DOUBLE_EQ(marked.lineBarRowTop(1) - marked.lineTopY(1), marked.lineMarkerHeight(1) + room);
    // The pad below a line covers only what that line draws below its rows.
    EXPECT_GE(two.linePrintBottomPad(0), 30);
    EXPECT_EQ(two.linePrintBottomPad(1), 30);
    // None on screen, where the names stand inside their boxes.
    EXPECT_EQ(geometryOf(songOf(barsWith(8, {})), false, compact).linePrintNameRoom(1), 0);
}

// A printed segno or coda is taller than the marker row: the row reaches as deep as the glyph at its
// place, so what stands below keeps clear of it. A Fine and the screen keep the plain row.
TEST(PrintMarkerRow, ReachesAsDeepAsThePrintedSignAtItsPlace) {
    struct Case {
        const char* name;
        Bar::Changes marks;
        bool print;
        bool modeB;
    };
    const QList<Case> cases{
        {"segno", {.segnoMarker = true}, true, false},
        {"coda", {.codaMarker = true}, true, false},
        {"segno in mode B", {.segnoMarker = true}, true, true},
        {"fine", {.fineMarker = true}, true, false},
        {"segno on screen", {.segnoMarker = true}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the mode is merged into the same changes as the mark; the table row
        // itself is const.
        Bar::Changes marks = c.marks;
        if (c.modeB) marks.modus = BarModus::modeB;
        const PageGeometry g = geometryOf(songOf(barsWith(8, {{5, marks}})), c.print);
        // Treats a row of the table as either a Fine or a sign. A row with both marks would need
        // another rule here.
        const bool sign = c.print && !c.marks.fineMarker;
        // The depth is where the glyph starts, plus how far its ink reaches down, plus 4 of
        // clearance. The start depends on the mode, hence the separate row for mode B.
        const double reach = markerPrintTop(c.modeB) + markerSignInkBottom(true) + 4;
        // Guards the test itself: if the glyph fitted into 20, the next check could not tell the
        // deeper row from the plain one.
        EXPECT_GT(reach, 20) << "the printed glyph reaches below the plain row";
        EXPECT_DOUBLE_EQ(g.lineMarkerHeight(1), sign ? reach : 20);
        EXPECT_EQ(g.lineMarkerHeight(0), 0);
    }
}

// The change goes on every bar because one differing bar can alter the kind of the line, and the
// pad is chosen by that kind together with the density.
struct PrintPadCase {
    const char* name;
    PrintRowDensity density;
    Bar::Changes change; // on every bar
    bool globalSlashes;
    double pad;
};

class PrintBottomPad : public ::testing::TestWithParam<PrintPadCase> {};

// The pad depends on both choices: a compact chart line gets 12 and an expanded one 30, while mode
// B goes from 4 to 35. Chart lines are reached here by three routes: the global slashes setting,
// slashes on the bars and notation switched off on the bars.
TEST_P(PrintBottomPad, ByLineKindAndDensity) {
    const PrintPadCase& c = GetParam();
    AppSettings settings;
    settings.printRowDensity = c.density;
    settings.slashesActive = c.globalSlashes;
    const SongPtr song = oneLine({{0, c.change}, {1, c.change}, {2, c.change}, {3, c.change}});
    const PageGeometry g = geometryOf(song, true, settings);
    EXPECT_EQ(g.linePrintBottomPad(0), c.pad);
    // With no lyrics or jump, and no number strip in print, only bars and pad remain: 82 + 12 = 94
    // for a compact chart line, 160 + 4 = 164 for compact mode B.
    EXPECT_DOUBLE_EQ(g.lineSystemHeight(0), g.lineBarHeight(0) + c.pad);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PrintBottomPad,
    ::testing::Values(
        PrintPadCase{"compactChartBySlashes", PrintRowDensity::compact, {}, true, 12},
        PrintPadCase{"compactChartByNotationOff",
                     PrintRowDensity::compact,
                     {.showNotation = BarShowNotation::off},
                     false,
                     12},
        PrintPadCase{"compactModeAWithNotes", PrintRowDensity::compact, {}, false, 30},
        PrintPadCase{"compactModeB", PrintRowDensity::compact, {.modus = BarModus::modeB}, false, 4},
        PrintPadCase{"expandedChart", PrintRowDensity::expanded, {.slashes = BarSlashes::on}, false, 30},
        PrintPadCase{"expandedModeAWithNotes", PrintRowDensity::expanded, {}, false, 35},
        PrintPadCase{"expandedModeB", PrintRowDensity::expanded, {.modus = BarModus::modeB}, false, 35}),
    [](const auto& info) { return std::string(info.param.name); });

// The two kinds exclude each other but do not cover everything: a line with a bar in mode B is
// neither, and so is a line without notes on screen.
TEST(LineKinds, NotesAndChartLinesFollowEachBar) {
    AppSettings noNotation;
    noNotation.showNotationInModeA = false;
    // One bar that shows notes keeps a line in mode A with notes, and so out of chart mode.
    const SongPtr oneShows = oneLine({{2, {.showNotation = BarShowNotation::on}}});
    EXPECT_TRUE(geometryOf(oneShows, true, noNotation).lineIsModeAWithNotes(0));
    EXPECT_FALSE(geometryOf(oneShows, true, noNotation).lineIsChartMode(0));
    EXPECT_FALSE(geometryOf(oneLine(), true, noNotation).lineIsModeAWithNotes(0));
    EXPECT_TRUE(geometryOf(oneLine(), true, noNotation).lineIsChartMode(0));
    // Chart lines exist only in print.
    EXPECT_FALSE(geometryOf(oneLine(), false, noNotation).lineIsChartMode(0));
    // A bar in mode B ends both.
    const SongPtr withStaff = oneLine({{1, {.modus = BarModus::modeB}}});
    EXPECT_FALSE(geometryOf(withStaff, true).lineIsModeAWithNotes(0));
    EXPECT_FALSE(geometryOf(withStaff, true, noNotation).lineIsChartMode(0));
    // Not shown yet: neither.
    PageGeometry unmounted(PageGeometryInputs{.song = oneLine(), .print = true, .mounted = false});
    EXPECT_FALSE(unmounted.lineIsModeAWithNotes(0));
    EXPECT_FALSE(unmounted.lineIsChartMode(0));
}

// With zero bars per line the song has no automatic layout. Bar 0 carries a mark, a label, lyrics,
// a jump and mode B, and a volta covers it, so each zero below shows that a row is really
// suppressed. The bar row also stays at 82 instead of the 140 of mode B.
TEST(LineKinds, NoAutomaticLayoutHasNoSpecialRows) {
    QList<BarPtr> bars = barsWith(4, {{0,
                                       {.jumpInstruction = JumpInstruction::dc,
                                        .lyrics = QStringLiteral("la"),
                                        .modus = BarModus::modeB,
                                        .sectionLabel = QStringLiteral("A"),
                                        .segnoMarker = true}}});
    const SongPtr song = songOf(bars, {.barsPerLine = 0, .voltaPairs = {VoltaPair::make(0, 1, 2, 3)}});
    PageGeometryInputs in{.song = song, .voltaPairs = song->voltaPairs};
    const PageGeometry g(in);
    EXPECT_EQ(g.lineAboveRowHeight(0), 0);
    EXPECT_EQ(g.lineBarHeight(0), 82);
    EXPECT_EQ(g.lineLyricsHeight(0), 0);
    EXPECT_EQ(g.lineBelowMarkerHeight(0), 0);
    EXPECT_TRUE(g.barRectForIdx(0).isEmpty());
    // Stricter than the line before: a QRectF is null only when width and height are both zero,
    // while one of them is enough to make it empty.
    EXPECT_TRUE(g.barRectForIdx(0).isNull());
}

struct VoltaCase {
    const char* name;
    QList<VoltaPairPtr> pairs;
    std::optional<BarSpan> preview;
    std::optional<BarSpan> toolRange;
    // Needs exactly one entry for each of the three lines, because the test indexes it without a
    // size check.
    QList<bool> linesWithVolta; // lines 0, 1, 2 of a 12-bar song of four-bar lines
};

class VoltaRows : public ::testing::TestWithParam<VoltaCase> {};

TEST_P(VoltaRows, LinesThatAnySpanTouches) {
    const VoltaCase& c = GetParam();
    PageGeometryInputs in{.song = songOf(plainBars(12)),
                          .voltaPairs = c.pairs,
                          .voltaPreviewSpan = c.preview,
                          .voltaToolFirstRange = c.toolRange};
    const PageGeometry g(in);
    for (int line = 0; line < 3; ++line) {
        EXPECT_EQ(g.lineHasVolta(line), c.linesWithVolta[line]) << "line " << line;
        // The row has one fixed height: two brackets in the same line, as in pairInLine1, share
        // the 16.
        EXPECT_EQ(g.lineVoltaHeight(line), c.linesWithVolta[line] ? 16 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, VoltaRows,
    ::testing::Values(
        VoltaCase{"none", {}, {}, {}, {false, false, false}},
        VoltaCase{"pairInLine1", {VoltaPair::make(5, 5, 6, 7)}, {}, {}, {false, true, false}},
        VoltaCase{"pairAcrossLines", {VoltaPair::make(2, 3, 4, 4)}, {}, {}, {true, true, false}},
        VoltaCase{"secondSegment",
                  {VoltaPair::make(2, 2, 3, 3, {.volta2FirstBar2 = 8, .volta2LastBar2 = 8})},
                  {},
                  {},
                  {true, false, true}},
        VoltaCase{"oneEnding",
                  {test::voltaGroup({VoltaEnding{.firstBar = 9, .lastBar = 10, .passes = {1}}})},
                  {},
                  {},
                  {false, false, true}},
        VoltaCase{"preview", {}, BarSpan{4, 9}, {}, {false, true, true}},
        VoltaCase{"toolFirstRange", {}, {}, BarSpan{0, 0}, {true, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VoltaRows, TakenFromTheVoltaTool) {
    VoltaModeController tool;
    tool.activate();
    tool.commitVolta1(9, 9);
    PageGeometryInputs in{.song = songOf(plainBars(12))};
    in.takeVoltaTool(tool);
    ASSERT_TRUE(in.voltaToolFirstRange.has_value());
    EXPECT_EQ(*in.voltaToolFirstRange, (BarSpan{9, 9}));
    EXPECT_TRUE(PageGeometry(in).lineHasVolta(2));
    EXPECT_FALSE(PageGeometry(in).lineHasVolta(1));
    tool.cancel();
    in.takeVoltaTool(tool);
    EXPECT_FALSE(in.voltaToolFirstRange.has_value());
    EXPECT_FALSE(PageGeometry(in).lineHasVolta(2));
}

// The result is the larger of the title area and the meta stack. With swing and a play style the
// stack is 91.681, so it wins at font size 34 (64) but loses at 80 (96). Without a title the stack
// drops its leading 8: 84.036 - 8 = 76.036.
struct TitleHeightCase {
    SongFeel feel;
    bool playStyle;
    bool title;
    bool withMeta;
    double fontSize;
    double height;
};

class TitleBlockHeight : public ::testing::TestWithParam<TitleHeightCase> {};

TEST_P(TitleBlockHeight, Table) {
    const TitleHeightCase& c = GetParam();
    EXPECT_NEAR(titleBlockHeightFor(c.feel, c.playStyle, c.title, c.withMeta, c.fontSize), c.height, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Table, TitleBlockHeight,
                         ::testing::Values(
                             // The title area alone: max(T + 16, 64).
                             TitleHeightCase{SongFeel::none, true, true, false, 34, 64},
                             TitleHeightCase{SongFeel::swing, true, true, false, 60, 76},
                             // Meta without a play style is 44.948 high: 8 + 4 + 44.948 + 6 stays under 64.
                             TitleHeightCase{SongFeel::none, false, true, true, 34, 64},
                             // With a play style: 8 + 4 + 44.948 + 21.088 + 6.
                             TitleHeightCase{SongFeel::none, true, true, true, 34, 84.036},
                             TitleHeightCase{SongFeel::none, true, false, true, 34, 76.036},
                             // Swing makes the tempo line 29.119 high.
                             TitleHeightCase{SongFeel::swing, true, true, true, 34, 91.681},
                             TitleHeightCase{SongFeel::straight, true, true, true, 34, 84.036},
                             TitleHeightCase{SongFeel::swing, true, true, true, 80, 96}));

// The meta block is the tempo line, a gap of 2 and a second line of 21.474: 21.474 + 2 + 21.474 =
// 44.948. Swing raises only the tempo line, and a play style adds 21.088.
TEST(TitleBlockHeight, MetaLines) {
    EXPECT_NEAR(metaTempoLineHeight(false), 21.474, 1e-9);
    EXPECT_NEAR(metaTempoLineHeight(true), 29.119, 1e-9);
    EXPECT_NEAR(metaBlockHeightFor(SongFeel::none, false), 44.948, 1e-9);
    EXPECT_NEAR(metaBlockHeightFor(SongFeel::swing, true), 29.119 + 2 + 21.474 + 21.088, 1e-9);
}

// The screen reserves room only for a title or composer that is more than spaces, and a play style
// does not enlarge it: screenTitle stays at 64. Print includes the meta block, so it keeps 64 even
// with all three texts empty and grows to 84.036 with a play style, unless the setting turns the
// block off.
struct TitleOffsetCase {
    const char* name;
    QString title;
    QString composer;
    QString playStyle;
    bool print;
    bool titleInPrint;
    double offset;
};

class TitleBlockOffset : public ::testing::TestWithParam<TitleOffsetCase> {};

TEST_P(TitleBlockOffset, RoomAboveTheFirstLine) {
    const TitleOffsetCase& c = GetParam();
    AppSettings settings;
    settings.showTitleAndComposerInPrint = c.titleInPrint;
    const SongPtr song =
        songOf(plainBars(4), {.title = c.title, .composer = c.composer, .playStyle = c.playStyle});
    const PageGeometry g = geometryOf(song, c.print, settings);
    EXPECT_NEAR(g.printTitleBlockOffsetY(), c.offset, 1e-9);
    // The first line starts 32 below the title room, even when that room is zero.
    EXPECT_NEAR(g.lineTopY(0), c.offset + 32, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TitleBlockOffset,
    ::testing::Values(TitleOffsetCase{"screenNone", "", "", "", false, true, 0},
                      TitleOffsetCase{"screenSpacesOnly", "   ", " ", "", false, true, 0},
                      TitleOffsetCase{"screenComposerAlone", "", "Someone", "", false, true, 64},
                      TitleOffsetCase{"screenTitle", "Song", "", "Ballad", false, true, 64},
                      TitleOffsetCase{"printOff", "Song", "Someone", "", true, false, 0},
                      TitleOffsetCase{"printWithPlayStyle", "Song", "", "Ballad", true, true, 84.036},
                      TitleOffsetCase{"printNothingStillHasMeta", "", "", "", true, true, 64}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineTopY, SumsTheLinesAbove) {
    // Lines of four bars: line 0 has a segno and lyrics, line 1 a volta, line 2 is plain.
    const SongPtr song = songOf(barsWith(12, {{1, {.lyrics = QStringLiteral("la"), .segnoMarker = true}}}),
                                {.title = QStringLiteral("T"), .voltaPairs = {VoltaPair::make(5, 5, 6, 6)}});
    const PageGeometry g(PageGeometryInputs{.song = song, .voltaPairs = song->voltaPairs});
    // The one-letter title is enough to claim the full title room of 64.
    EXPECT_DOUBLE_EQ(g.lineTopY(0), 64 + 32);
    EXPECT_NEAR(g.lineTopY(1), 96 + 20 + 143.9, 1e-9);
    EXPECT_NEAR(g.lineTopY(2), 96 + 20 + 143.9 + 16 + 136, 1e-9);
    // On screen the volta row and the number strip both lie between the top of a line and its
    // bars.
    EXPECT_NEAR(g.lineBarRowTop(1), g.lineTopY(1) + 16 + 17, 1e-9);
}

TEST(LineTopY, PrintBarsStandRightUnderTheRowsAbove) {
    // Print draws no number strip, so the bar row (and every hit test on it) starts 17 higher.
    const SongPtr song = songOf(barsWith(4, {{0, {.segnoMarker = true}}}));
    const PageGeometry screen = geometryOf(song, false);
    const PageGeometry print = geometryOf(song, true);
    // No title room here: the song has no title or composer, and the screen then reserves nothing.
    EXPECT_DOUBLE_EQ(screen.lineBarRowTop(0), 32 + 20 + 17);
    EXPECT_DOUBLE_EQ(print.lineBarRowTop(0),
                     64 + 32 + print.lineMarkerHeight(0) +
                         print.linePrintNameRoom(0)); // below the print title room
    // x = 100 is right of the left pad in both layouts (36 and 88), so these checks depend on y
    // alone.
    EXPECT_EQ(print.barIdxAt(QPointF(100, print.lineBarRowTop(0) + 1)), 0);
    EXPECT_FALSE(print.barIdxAt(QPointF(100, print.lineBarRowTop(0) - 1)));
    // With an extension the band takes in the marker row and the name room as well, up to the top
    // of the line and a little beyond. 18 above that top is already outside.
    EXPECT_EQ(print.barIdxAt(QPointF(100, print.lineTopY(0)), 17), 0);
    EXPECT_FALSE(print.barIdxAt(QPointF(100, print.lineTopY(0) - 18), 17));
}

// A page point inside the bar row of line `line` at x.
QPointF inRow(const PageGeometry& g, int line, double x) {
    return {x, g.lineBarRowTop(line) + 10};
}

TEST(BarRect, EvenGridWithoutALayout) {
    const PageGeometry g = geometryOf(songOf(plainBars(7)));
    // Line 1 holds three bars: each 1176 / 3 wide.
    const QRectF r = g.barRectForIdx(5);
    EXPECT_DOUBLE_EQ(r.left(), 88 + 392);
    EXPECT_DOUBLE_EQ(r.width(), 392);
    EXPECT_DOUBLE_EQ(r.top(), g.lineBarRowTop(1));
    EXPECT_DOUBLE_EQ(r.height(), 82);
    EXPECT_TRUE(g.barRectForIdx(7).isNull());
    EXPECT_TRUE(g.barRectForIdx(-1).isNull());
    // The list holds one edge more than the line has bars, the last being the right end of the
    // grid. A line without bars gives just the 0.
    EXPECT_EQ(g.ersatzBarLefts(1), (QList<double>{0, 392, 784, 1176}));
    EXPECT_EQ(g.ersatzBarLefts(4), (QList<double>{0}));
}

// Reported edges count from the end of the line's header, so the left pad and the header width are
// added: 36 + 145 + 300 = 481. The width is the distance to the next edge, 500 - 300 = 200, which
// is why four bars need five edges.
TEST(BarRect, FromTheReportedLayout) {
    QMap<int, LineLayout> layouts;
    layouts.insert(
        0, LineLayout{
               .aboveRow = 0, .barLefts = {0, 300, 500, 800, 1083}, .barWidth = 270.75, .outerHeaderW = 145});
    const PageGeometry g(PageGeometryInputs{.song = songOf(plainBars(4)), .print = true}, &layouts);
    const QRectF r = g.barRectForIdx(1);
    EXPECT_DOUBLE_EQ(r.left(), 36 + 145 + 300);
    EXPECT_DOUBLE_EQ(r.width(), 200);
    // A record too short for the bar falls back to the average slot width.
    layouts[0].barLefts = {0, 300};
    const PageGeometry shortRecord(PageGeometryInputs{.song = songOf(plainBars(4)), .print = true}, &layouts);
    EXPECT_DOUBLE_EQ(shortRecord.barRectForIdx(2).left(), 36 + 145 + 2 * 270.75);
    EXPECT_DOUBLE_EQ(shortRecord.barRectForIdx(2).width(), 270.75);
}

// Anchors are pairs of beat and x. Beat 2 lies halfway from 0 to 4, giving 10 + 80 / 2 = 50, and
// beats outside the range take the nearest end. At least two anchors are needed, so bar 4 with one
// and bar 6 with none give no value.
TEST(AnchorX, InterpolatesBetweenAnchors) {
    QHash<int, QList<BeatAnchor>> anchors;
    anchors.insert(3, {{0, 10}, {4, 90}});
    anchors.insert(4, {{0, 10}});
    anchors.insert(5, {{0, 10}, {1, 20}, {1, 30}, {3, 70}});
    const PageGeometry g(PageGeometryInputs{.song = songOf(plainBars(8))}, nullptr, &anchors);
    EXPECT_EQ(g.anchorXFor(3, 2), 50);
    EXPECT_EQ(g.anchorXFor(3, -1), 10);
    EXPECT_EQ(g.anchorXFor(3, 5), 90);
    EXPECT_FALSE(g.anchorXFor(4, 0).has_value());
    EXPECT_FALSE(g.anchorXFor(6, 0).has_value());
    // Equal beats: the first of the pair wins; then linear on the next pair.
    EXPECT_EQ(g.anchorXFor(5, 1), 20);
    // Starts from the second anchor on beat 1: halfway from 30 to 70 is 50. Starting from the
    // first one, at 20, would give 45.
    EXPECT_EQ(g.anchorXFor(5, 2), 50);
}

TEST(BarIdxAt, EvenGridBandsAndRightSlack) {
    const PageGeometry g = geometryOf(songOf(plainBars(8)));
    // Each bar of the even grid is 294 wide.
    EXPECT_EQ(g.barIdxAt(inRow(g, 0, 88)), 0);
    // An edge belongs to the bar that starts there, not to the one that ends there.
    EXPECT_EQ(g.barIdxAt(inRow(g, 0, 88 + 294)), 1);
    EXPECT_EQ(g.barIdxAt(inRow(g, 1, 88 + 3 * 294 + 1)), 7);
    // The slack exists only on the right, so a tap just past the closing barline still finds the
    // last bar.
    EXPECT_EQ(g.barIdxAt(inRow(g, 1, 88 + 1176 + 10)), 7); // 10 right of the last bar
    EXPECT_FALSE(g.barIdxAt(inRow(g, 1, 88 + 1176 + 40))); // 40 right: nothing
    EXPECT_FALSE(g.barIdxAt(inRow(g, 0, 87.9)));           // left of the grid
    // Above the bar row only with a top extension.
    const QPointF strip(100, g.lineBarRowTop(0) - 5);
    EXPECT_FALSE(g.barIdxAt(strip));
    EXPECT_EQ(g.barIdxAt(strip, 17), 0);
    // Below the row: 20 more with an extension.
    const QPointF below(100, g.lineBarRowTop(0) + 82 + 5);
    EXPECT_FALSE(g.barIdxAt(below));
    EXPECT_EQ(g.barIdxAt(below, 17), 0);
    // Past the last line.
    EXPECT_FALSE(g.barIdxAt(QPointF(100, g.lineBarRowTop(5) + 10), 200));
    EXPECT_FALSE(g.globalBarIdxAt(std::nullopt));
    EXPECT_EQ(g.globalBarIdxAt(inRow(g, 1, 100)), 4);
}

TEST(BarIdxAt, WalksTheReportedEdges) {
    QMap<int, LineLayout> layouts;
    // A multi-bar rest of bars 1 and 2 has one slot: bar 2 has no width.
    layouts.insert(0, LineLayout{.barLefts = {0, 400, 800, 800, 1176}, .barWidth = 392});
    const SongPtr song = songOf(barsWith(4, {{1, {.multiRestCount = 2}}}));
    const PageGeometry g(PageGeometryInputs{.song = song}, &layouts);
    EXPECT_EQ(g.barIdxAt(inRow(g, 0, 88 + 399)), 0);
    // An edge counts 0.0001 early.
    EXPECT_EQ(g.barIdxAt(inRow(g, 0, 88 + 400 - 0.00009)), 1);
    EXPECT_EQ(g.barIdxAt(inRow(g, 0, 88 + 400 - 0.00011)), 0);
    // Bars 2 and 3 both start at 800. The last edge not right of the point decides, so the bar
    // without width can never be hit.
    EXPECT_EQ(g.barIdxAt(inRow(g, 0, 88 + 800)), 3); // walks over the zero-width bar
    // The slack past the last edge is 36, with the limit itself included.
    EXPECT_EQ(g.barIdxAt(inRow(g, 0, 88 + 1176 + 36)), 3);
    EXPECT_FALSE(g.barIdxAt(inRow(g, 0, 88 + 1176 + 36.01)));
}

// The bottom of the row is exclusive: with a height of 140 the offset 139 hits and 140 misses.
// Print makes the row 160 high, so 159 still hits there.
TEST(BarIdxAt, ModeBRowsAreTallerInPrint) {
    const SongPtr song = oneLine({{0, {.modus = BarModus::modeB}}});
    const PageGeometry screen = geometryOf(song, false);
    const PageGeometry print = geometryOf(song, true);
    EXPECT_EQ(screen.barIdxAt(QPointF(100, screen.lineBarRowTop(0) + 139)), 0);
    EXPECT_FALSE(screen.barIdxAt(QPointF(100, screen.lineBarRowTop(0) + 140)));
    EXPECT_EQ(print.barIdxAt(QPointF(100, print.lineBarRowTop(0) + 159)), 0);
}

// Each zone is 18 wide and lies inside its bar, both limits included. Bar 1 runs from 382 to 676,
// so its left zone is 382 to 400 and its right zone 658 to 676.
TEST(EdgeZones, OnTheEvenGrid) {
    const PageGeometry g = geometryOf(songOf(plainBars(4)));
    const double y = g.lineBarRowTop(0) + 10;
    EXPECT_TRUE(g.isOnLeftEdge(1, QPointF(88 + 294, y)));
    EXPECT_TRUE(g.isOnLeftEdge(1, QPointF(88 + 294 + 18, y)));
    EXPECT_FALSE(g.isOnLeftEdge(1, QPointF(88 + 294 + 18.5, y)));
    EXPECT_TRUE(g.isOnRightEdge(1, QPointF(88 + 588 - 18, y)));
    EXPECT_FALSE(g.isOnRightEdge(1, QPointF(88 + 588 + 0.5, y)));
    // A caller that cares about the row has to check y itself, for example with barIdxAt.
    EXPECT_TRUE(g.isOnRightEdge(1, QPointF(88 + 588, -1000))); // only x is tested
    EXPECT_FALSE(g.isOnLeftEdge(4, QPointF(88, y)));
}

TEST(BracketZone, FromTheVoltaRowToTheBarRow) {
    const SongPtr song = songOf(plainBars(8), {.voltaPairs = {VoltaPair::make(4, 4, 5, 5)}});
    const PageGeometry g(PageGeometryInputs{.song = song, .voltaPairs = song->voltaPairs});
    const double r0 = g.lineBarRowTop(0);
    const double r1 = g.lineBarRowTop(1);
    EXPECT_TRUE(g.isInBracketYZone(0, QPointF(0, r0 - 17)));
    EXPECT_FALSE(g.isInBracketYZone(0, QPointF(0, r0 - 17.5)));
    EXPECT_TRUE(g.isInBracketYZone(5, QPointF(0, r1 - 33)));
    EXPECT_TRUE(g.isInBracketYZone(5, QPointF(0, r1)));
    EXPECT_FALSE(g.isInBracketYZone(5, QPointF(0, r1 + 0.5)));
    EXPECT_FALSE(g.isInBracketYZone(8, QPointF(0, r1)));
}

// A repeat end is shared by two bars, so the zone covers both sides of x = 88 + 588 = 676: the end
// of bar 1 and the start of bar 2.
TEST(RepeatDoubleTapZone, AtRepeatEndsOnly) {
    const SongPtr song = songOf(barsWith(4, {{1, {.endBarline = Barline::repeatEnd}}}));
    const PageGeometry g = geometryOf(song);
    const double y = g.lineBarRowTop(0) + 10;
    EXPECT_TRUE(g.isWdhBarlineDoubleTapZone(QPointF(88 + 588 - 5, y)));      // end of bar 1
    EXPECT_TRUE(g.isWdhBarlineDoubleTapZone(QPointF(88 + 588 + 5, y)));      // start of bar 2
    EXPECT_FALSE(g.isWdhBarlineDoubleTapZone(QPointF(88 + 440, y)));         // middle of bar 1
    EXPECT_FALSE(g.isWdhBarlineDoubleTapZone(QPointF(88 + 294 - 5, y)));     // end of bar 0: normal
    // y is 10 below the row's top, so this point lies 10 above it, within the 17 of the strip.
    EXPECT_TRUE(g.isWdhBarlineDoubleTapZone(QPointF(88 + 588 - 5, y - 20))); // number strip counts
    EXPECT_FALSE(g.isWdhBarlineDoubleTapZone(std::nullopt));
}

// Each box reaches 17 above its top and 20 below its bottom: for these boxes y runs from 83 to
// just under 200. The right edge is exclusive, so x = 150 has left bar 2 and finds bar 3.
TEST(RenderBoxHitTest, FollowsTheDrawnBoxesInOrder) {
    const QList<BarBox> boxes{{2, QRectF(100, 100, 50, 80)}, {3, QRectF(140, 100, 50, 80)}};
    EXPECT_EQ(renderBoxBarHitTest(boxes, QPointF(145, 90)), 2); // overlap: the first registered wins
    EXPECT_EQ(renderBoxBarHitTest(boxes, QPointF(150, 199.9)), 3);
    EXPECT_FALSE(renderBoxBarHitTest(boxes, QPointF(150, 200)));
    EXPECT_FALSE(renderBoxBarHitTest(boxes, QPointF(150, 82.9)));
    EXPECT_FALSE(renderBoxBarHitTest({}, QPointF(150, 150)));
}

// Storing returns whether the report counts as a change. The first report for a line does, a move
// of 0.005 does not, and one of 0.01 does.
TEST(LineLayoutReport, EqualWithinAHundredth) {
    QMap<int, LineLayout> layouts;
    const LineLayout first{.aboveRow = 20, .barLefts = {0, 294, 588}, .barWidth = 294};
    EXPECT_TRUE(storeLineLayout(layouts, 2, first));
    LineLayout moved = first;
    // Writing through the index detaches the shared list, so the edges in first keep their values.
    moved.barLefts[1] += 0.005;
    EXPECT_FALSE(storeLineLayout(layouts, 2, moved));
    moved.barLefts[1] = 294.01;
    EXPECT_TRUE(storeLineLayout(layouts, 2, moved));
    EXPECT_DOUBLE_EQ(layouts[2].barLefts[1], 294.01);
    LineLayout longer = moved;
    // Every edge the two have in common is equal here, so only the number of edges tells them
    // apart.
    longer.barLefts << 900;
    EXPECT_FALSE(sameLineLayout(moved, longer));
    LineLayout header = moved;
    // The header width shifts every bar of the line, so it counts as a difference even when the
    // edges are the same.
    header.outerHeaderW = 145;
    EXPECT_FALSE(sameLineLayout(moved, header));
}

} // namespace
} // namespace cv
