// Chord symbols cut into runs with their sizes and shifts, in print, on screen and in the chart look.
#include "sheet/engrave/chord_typesetting.h"

#include "model/chord_syntax.h"
#include "support/utf8.h"

#include <gtest/gtest.h>
#include <limits>

using namespace cv;
using cv::test::u;

TEST(ChordTypesetting, SplitChord) {
    struct Case {
        const char* text;
        SplitChord parts;
    };
    // The parts come as accidental, root and rest, so the accidental is listed before the letter
    // it follows in the text. A slash bass stays with the rest, and N.C. and % aren't taken apart.
    const Case cases[] = {
        {"Bb7", {u("♭"), u("B"), u("7")}},   {"Bbmaj7(#11)", {u("♭"), u("B"), u("maj7(#11)")}},
        {"F#m7", {u("♯"), u("F"), u("m7")}}, {"C", {u(""), u("C"), u("")}},
        {"C/E", {u(""), u("C"), u("/E")}},   {"N.C.", {u(""), u("N.C."), u("")}},
        {"%", {u(""), u("%"), u("")}},       {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitChord(u(c.text)), c.parts) << c.text;
}

TEST(ChordTypesetting, RunsInPrintAndOnScreen) {
    struct Case {
        const char* text;
        double size;
        bool typeset;
        QList<ChordRun> runs;
    };
    const double f = 33.8;
    // Shifts and reduced sizes are fractions of the main size, and a negative y raises a run. A
    // size of 0 falls back to 13, which makes the flat 0.6 * 13 = 7.8. Without typesetting a name
    // stays one run unless it contains ° or ø. With one of those signs the root keeps its plain
    // letters, so Bbø7 starts with "Bb" even in print, and text after the 7, such as (b9), returns
    // to full size.
    const Case cases[] = {
        {"F#m7",
         f,
         true,
         {{u("F"), f},
          {u("♯"), 0.6 * f, QPointF(1, -0.34 * f), true},
          {u("m7"), 0.6 * f, QPointF(2, 0.14 * f), true}}},
        {"F#m7", 18, false, {{u("F#m7"), 18}}},
        {"C", f, true, {{u("C"), f}}},
        {"N.C.", f, true, {{u("N.C."), f}}},
        {"Bb7",
         0,
         true,
         {{u("B"), 13},
          {u("♭"), 7.8, QPointF(1, -0.34 * 13), true},
          {u("7"), 7.8, QPointF(2, 0.14 * 13), true}}},
        {"C°7",
         f,
         true,
         {{u("C"), f},
          {u("°"), f, QPointF(0, -0.16 * f), true, 1.35},
          {u("7"), 0.74 * f, QPointF(0, -0.26 * f), true}}},
        {"C°7",
         18,
         false,
         {{u("C"), 18},
          {u("°"), 18, QPointF(0, -0.08 * 18), true, 1.05},
          {u("7"), 0.74 * 18, QPointF(0, -0.26 * 18), true}}},
        {"Cø", f, true, {{u("C"), f}, {u("ø"), f, QPointF(2, -0.46 * f), true, 1.0}}},
        {"Bbø7",
         f,
         true,
         {{u("Bb"), f},
          {u("ø"), f, QPointF(2, -0.46 * f), true, 1.0},
          {u("7"), 0.74 * f, QPointF(0, -0.26 * f), true}}},
        {"Cø7(b9)",
         18,
         false,
         {{u("C"), 18},
          {u("ø"), 18, QPointF(2, -0.34 * 18), true, 1.05},
          {u("7"), 0.74 * 18, QPointF(0, -0.26 * 18), true},
          {u("(b9)"), 18}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(typesetChordName(u(c.text), c.size, c.typeset), c.runs) << c.text;
    // The worked figures: the sharp at 20.28 raised 11.49, the suffix lowered 4.73.
    const QList<ChordRun> runs = typesetChordName(u("F#m7"), 33.8, true);
    EXPECT_NEAR(runs[1].size, 20.28, 1e-9);
    // Negated because y grows downwards: a raised run has a negative shift.
    EXPECT_NEAR(-runs[1].shift.y(), 11.49, 0.005);
    EXPECT_NEAR(runs[2].shift.y(), 4.73, 0.005);
}

TEST(ChordTypesetting, ChartLook) {
    const QString script = u("PetalumaScript");
    // The chart size is fixed at 60. The flat has 0.6 of it and the same 0.34 raise as in print
    // (20.4), but the suffix shrinks to 0.42, which is 25.2, where print uses 0.6.
    EXPECT_EQ(chartChordRuns(u("Bb7")), (QList<ChordRun>{{u("B"), 60},
                                                         {u("♭"), 36, QPointF(1, -20.4), true, 1, script},
                                                         {u("7"), 25.2, QPointF(2, 8.4), true, 1, script}}));
    // A slash chord starts at 0.85 of the usual size: 60 * 0.85 = 51.
    EXPECT_EQ(chartChordRuns(u("C/E")).first().size, 51);
    EXPECT_EQ(chartChordRuns(u("N.C.")), (QList<ChordRun>{{u("N.C."), 60}}));
    const QList<ChordRun> half = chartChordRuns(u("Cø7"));
    ASSERT_EQ(half.size(), 3);
    EXPECT_EQ(half[1], (ChordRun{u("ø"), 0.62 * 60, QPointF(2, -0.47 * 60), true, 1, script}));
    // The ° comes from a different font than the ø, whose run names the script font.
    EXPECT_EQ(chartChordRuns(u("C°7"))[1].family, u("Norfolk PlainChords Std"));
}

// Every chord the chord syntax knows typesets with no empty run and nothing lost or added.
TEST(ChordTypesetting, EveryChordOfTheSyntaxTypesetsWhole) {
    // Besides real chords the list holds texts such as "/", "N.C." and "Corvantis", which must
    // come through complete as well.
    const char* chords[] = {"C",      "Cm",         "C7",    "Cmaj7",  "Cm7",       "Cm7b5",       "Cdim",
                            "Cdim7",  "Caug",       "Csus4", "C7sus4", "C9",        "C7b9",        "C7#9",
                            "C7#11",  "C13",        "C7b13", "C6",     "Cm6",       "C6/9",        "Cadd9",
                            "Comit3", "C/E",        "C/Bb",  "Bb7",    "F#m7",      "Ebmaj7(#11)", "Abm9",
                            "Db7alt", "G7(b9,#11)", "N.C.",  "/",      "Corvantis", "Bbm7b5",      "F#dim",
                            "Cmaj9",  "E7#5#9"};
    for (const char* chord : chords) {
        for (const bool halfDimSymbol : {false, true}) {
            // This setting is shared by the whole process, not tied to one call, and the loop
            // leaves it on.
            ChordSyntax::setHalfDiminishedAsSymbol(halfDimSymbol);
            // Expectations are built from this display text and not from the list entry, because
            // normalizing and the symbol setting may change the spelling.
            const QString display = ChordSyntax::toDisplay(ChordSyntax::normalize(u(chord)), true);
            for (const bool typeset : {false, true}) {
                QString joined;
                for (const ChordRun& r : typesetChordName(display, 33.8, typeset)) {
                    EXPECT_FALSE(r.text.isEmpty()) << chord;
                    EXPECT_GT(r.size, 0) << chord;
                    joined += r.text;
                }
                // In print the root's accidental becomes its music sign; nothing else changes.
                QString expected = display;
                // A name with ø or ° keeps # and b as typed, even in print, so it is left out of
                // the replacement below.
                const bool signs = display.contains(u("ø")) || display.contains(u("°"));
                // The size check comes first so that the second character can be read. The range A
                // to G keeps N.C. and "/" out, and only position 1 is looked at: Bb7 becomes B♭7,
                // while the b in C7b9 stays.
                if (typeset && !signs && display.size() > 1 && display[0] >= u'A' && display[0] <= u'G' &&
                    (display[1] == u'#' || display[1] == u'b')) {
                    expected.replace(1, 1, display[1] == u'#' ? u("♯") : u("♭"));
                }
                // Joining the runs in order reveals a lost, doubled or misplaced character.
                EXPECT_EQ(joined, expected) << chord;
            }
        }
    }
    // Back to the value that other tests in the same process start from. The loop above uses no
    // ASSERT, so a failed check doesn't skip this line.
    ChordSyntax::setHalfDiminishedAsSymbol(false);
}

TEST(ChordTypesetting, FontsColoursAndSlashes) {
    EXPECT_EQ(chordFontFamily(PrintLook::formal), u("Norfolk PlainChords Std"));
    EXPECT_EQ(chordFontFamily(PrintLook::handwritten), u("PetalumaScript"));
    EXPECT_TRUE(chordFontFamily(PrintLook::off).isEmpty());
    EXPECT_EQ(chordNameColor(true), 0xFF1A1A1Au);
    EXPECT_EQ(chordNameColor(false), 0xFF3D3D3Du);
    // Halves round up, so 2.5 beats give three slashes, and a block shorter than half a beat still
    // gets one.
    EXPECT_EQ(chordSlashCount(2.5), 3);
    EXPECT_EQ(chordSlashCount(0.4), 1);
    EXPECT_EQ(chordSlashCount(4), 4);
    // A length no song holds draws no more slashes than the longest bar has beats.
    EXPECT_EQ(chordSlashCount(128), 128);
    EXPECT_EQ(chordSlashCount(1e9), 128);
    // Far outside the range of int, where converting a double is undefined in C++, so the limit
    // has to be applied before the conversion.
    EXPECT_EQ(chordSlashCount(1e300), 128);
    EXPECT_EQ(chordSlashCount(-1e9), 1);
    // Comparisons with NaN are false, so a plain range check could let it through; the expected
    // result is the minimum, 1.
    EXPECT_EQ(chordSlashCount(std::numeric_limits<double>::quiet_NaN()), 1);
}

TEST(ChordTypesetting, SlashesSpreadEvenlyOverTheBlock) {
    // A slash is a quarter of its size wide: 5.5 in print at size 22 and 4 on screen at size 16.
    const auto measure = [](const QString& text, const QString&, double size, int) {
        return QSizeF(text.size() * size / 4, size);
    };
    struct Case {
        double length;
        bool print;
        int count;
    };
    for (const Case c : {Case{2.5, true, 3}, Case{0.4, false, 1}, Case{4, false, 4}}) {
        // The box is 208 wide and loses 4 on each side, so the slashes share 200 px from x = 14.
        const QRectF box(10, 0, 208, 35);
        const DisplayList items = chordSlashItems(c.length, c.print, box, measure);
        ASSERT_EQ(items.size(), c.count) << c.length;
        const double w = (c.print ? 22 : 16) / 4.0;
        // There is one gap more than there are slashes, because the space before the first and
        // after the last counts too. Three print slashes leave (200 - 16.5) / 4 = 45.875 for each
        // gap.
        const double gap = (200 - c.count * w) / (c.count + 1);
        for (int i = 0; i < c.count; ++i) {
            // Positions are the slashes' centres: the first of three lies at 14 + 45.875 + 2.75 =
            // 62.625, and y = 17.5 is half the box height.
            EXPECT_DOUBLE_EQ(items[i].at.x(), 14 + gap * (i + 1) + w * (i + 0.5)) << c.length << " " << i;
            EXPECT_DOUBLE_EQ(items[i].at.y(), 17.5);
            EXPECT_TRUE(items[i].italic);
            EXPECT_EQ(items[i].size, c.print ? 22 : 16);
            EXPECT_EQ(items[i].weight, c.print ? 900 : 700);
        }
        // Print uses the full ink colour, the screen the same ink at 85 percent opacity.
        EXPECT_EQ(items[0].color, c.print ? kInk : withAlpha(kInk, 0.85));
    }
}
