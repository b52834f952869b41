/*
 * Checks the toolbar's value rules as plain functions: labels are turned into stored values and
 * back, typed tempos are clamped, and the state of the display switches is worked out from the
 * settings. Input goes in as arguments and the result comes back by value, with no widget or event
 * loop, so the tests share no state and can run in any order. Text that fits no choice is treated
 * in two ways: grid and tempo fall back to a usable value, while count-in, zoom and bars per line
 * give nullopt.
 */
#include "shell/toolbar_rules.h"

#include "support/qstring_print.h"

#include <gtest/gtest.h>

using namespace cv;

TEST(ToolbarRules, GridLabelsAndStoredValuesGoBothWays) {
    struct Case {
        double stored;
        const char* label;
    };
    // The stored number is the count of grid steps in a quarter note, so the label's denominator
    // is four times it: 4 gives 1/16 and 0.25 gives 1/1.
    const Case cases[] = {{4, "1/16"}, {2, "1/8"}, {1, "1/4"}, {0.5, "1/2"}, {0.25, "1/1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(rasterLabelFromSubdivisions(c.stored), QString::fromUtf8(c.label));
        EXPECT_EQ(rasterLabelFromSubdivisions(c.stored + 0.00009), QString::fromUtf8(c.label))
            << "within 0.0001";
        // Exact comparison works here because the five values are powers of two, which a double
        // holds without rounding.
        EXPECT_EQ(subdivisionsFromRasterLabel(QString::fromUtf8(c.label)), c.stored);
    }
    EXPECT_EQ(gridChoices(), (QStringList{"1/1", "1/2", "1/4", "1/8", "1/16"}));
    // Anything else reads as eighths, and choosing "1/8" then stores 2.
    for (double odd : {3.0, 0.0, -1.0, 4.001, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(rasterLabelFromSubdivisions(odd), "1/8") << odd;
    EXPECT_EQ(subdivisionsFromRasterLabel("1/3"), 2.0);
    EXPECT_EQ(subdivisionsFromRasterLabel(""), 2.0);
}

TEST(ToolbarRules, CountInLabelsAndChoices) {
    struct Case {
        double bars;
        const char* label;
    };
    // Just 0.5 has a label of its own; other fractions are cut to the whole bars, so 1.5 reads "1"
    // and 0.25 reads "0".
    const Case cases[] = {{0.5, "½"}, {1.5, "1"}, {0, "0"}, {1, "1"}, {2, "2"}, {0.25, "0"}};
    for (const Case& c : cases)
        EXPECT_EQ(countInLabel(c.bars), QString::fromUtf8(c.label)) << c.bars;
    EXPECT_EQ(countInChoices(), (QStringList{"0", "½", "1", "2"}));
    EXPECT_EQ(countInFromChoice("½"), 0.5);
    EXPECT_EQ(countInFromChoice("0"), 0.0);
    EXPECT_EQ(countInFromChoice("1"), 1.0);
    EXPECT_EQ(countInFromChoice("2"), 2.0);
    EXPECT_EQ(countInFromChoice("3"), std::nullopt);
    // The choice is matched by its sign "½"; the same value spelled with a slash is not accepted.
    EXPECT_EQ(countInFromChoice("1/2"), std::nullopt);
}

TEST(ToolbarRules, ZoomHeaderShowsTheFactorInForceAndTheFlyoutTheMode) {
    EXPECT_EQ(zoomHeaderPercent(1.0), 100);
    EXPECT_EQ(zoomHeaderPercent(0.87), 87);
    EXPECT_EQ(zoomHeaderPercent(0.3), 50) << "clamped to 0.5";
    EXPECT_EQ(zoomHeaderPercent(3.0), 200) << "clamped to 2.0";
    // The percentage is rounded to the nearest whole number: 87.49 becomes 87 here, and 125.6
    // becomes 126 below, where cutting off would give 125.
    EXPECT_EQ(zoomHeaderPercent(0.8749), 87);
    EXPECT_EQ(zoomLabelFor(true, 0.87, "Fit width"), "Fit width");
    EXPECT_EQ(zoomLabelFor(false, 0.87, "Fit width"), "87%");
    EXPECT_EQ(zoomLabelFor(false, 1.256, "Fit width"), "126%");
    EXPECT_EQ(zoomPercentChoices(), (QStringList{"50%", "60%", "75%", "100%", "125%", "150%", "200%"}));
    EXPECT_EQ(zoomFromLabel("125%"), 1.25);
    EXPECT_EQ(zoomFromLabel("50%"), 0.5);
    EXPECT_EQ(zoomFromLabel("Fit width"), std::nullopt);
    // Only whole percentages are read, so a fraction is refused and not rounded.
    EXPECT_EQ(zoomFromLabel("12.5%"), std::nullopt);
}

TEST(ToolbarRules, TempoCommitClampsAndSendsOnlyAChange) {
    struct Case {
        const char* typed;
        int given;
        TempoCommit expected;
    };
    // The expected pair is the tempo that holds afterwards and the one to send, empty if nothing
    // changed. "-5" is raised to 20, which is sent when 120 was given but not when 20 was. Text
    // that is no whole number, "120.5" included, keeps the given tempo. The very long numbers do
    // not fit an int, yet still end at the nearer limit of 20 or 400.
    const Case cases[] = {
        {"  150  ", 120, {150, 150}},
        {"150", 150, {150, std::nullopt}},
        {"10", 120, {20, 20}},
        {"1000", 120, {400, 400}},
        {"-5", 120, {20, 20}},
        {"-5", 20, {20, std::nullopt}},
        {"abc", 120, {120, std::nullopt}},
        {"", 120, {120, std::nullopt}},
        {"120.5", 100, {100, std::nullopt}},
        {"99999999999", 120, {400, 400}},
        {"-99999999999999999999999", 120, {20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(commitTempoText(QString::fromUtf8(c.typed), c.given), c.expected);
    }
}

TEST(ToolbarRules, BarsPerLineChoicesAreFixedAndReadAsNumbers) {
    EXPECT_EQ(barsPerLineChoices(), (QStringList{"2", "3", "4", "6", "8"}));
    EXPECT_EQ(barsPerLineFromChoice("6"), 6);
    EXPECT_EQ(barsPerLineFromChoice("x"), std::nullopt);
}

TEST(ToolbarRules, DisplaySwitchesFollowModeNotationSlashesAndTheChordNotesFlag) {
    struct Case {
        const char* what;
        SongModus modus;
        bool notationA, notationB, slashes;
        AutoChordNotesMode song;
        bool flag;
        // After the mode letter come pairs of selected and enabled for notation, chord display and
        // slashes, then whether accidentals are selected. The values are given by position, so a
        // new field in the middle would shift the meaning of each row.
        DisplaySwitchState expected;
    };
    // Notation follows the setting of the current mode alone: the second row has it off for A and
    // on for B, and the switch is selected in B. The chord-notes flag disables three switches but
    // leaves their selection as it was.
    const Case cases[] = {
        {"mode A: slashes and chord display disabled",
         SongModus::modeA,
         true,
         false,
         false,
         AutoChordNotesMode::triad,
         false,
         {"A", true, true, false, false, false, false, true}},
        {"mode B with notation, triad",
         SongModus::modeB,
         false,
         true,
         false,
         AutoChordNotesMode::triad,
         false,
         {"B", true, true, true, true, false, true, true}},
        {"mode B with slashes: chord display disabled, notation unselected but enabled",
         SongModus::modeB,
         true,
         true,
         true,
         AutoChordNotesMode::triad,
         false,
         {"B", false, true, false, false, true, true, true}},
        {"chord-notes flag disables notation, chord display and slashes",
         SongModus::modeB,
         true,
         true,
         false,
         AutoChordNotesMode::triad,
         true,
         {"B", true, false, true, false, false, false, true}},
        {"song at none: chord display unselected but enabled",
         SongModus::modeB,
         true,
         true,
         false,
         AutoChordNotesMode::none,
         false,
         {"B", true, true, false, true, false, true, true}},
        {"mode B without notation: chord display does not apply",
         SongModus::modeB,
         true,
         false,
         false,
         AutoChordNotesMode::triad,
         false,
         {"B", false, true, false, false, false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppSettings s;
        s.globalModus = c.modus;
        s.showNotationInModeA = c.notationA;
        s.showNotationInModeB = c.notationB;
        s.slashesActive = c.slashes;
        EXPECT_EQ(displaySwitchState(s, c.song, c.flag), c.expected);
    }
    // The rows above leave the accidental mode at its default and expect the last value to be
    // true; this is the opposite case.
    AppSettings chordBased;
    chordBased.accidentalDisplayMode = AccidentalDisplayMode::chordBased;
    EXPECT_FALSE(displaySwitchState(chordBased, AutoChordNotesMode::none, false).accidentalSelected);
}
