// The print-mode chart bar: cells with widths by chord length, rests in the gaps, the one-bar repeat,
// the anticipated chord and the borders.
#include "sheet/engrave/chart_bar.h"

#include "sheet/engrave/beat_spacing.h"
#include "sheet/engrave/glyph_metrics.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {

// The text is read as UTF-8, and hidden sets the block's print-mode flag while its start and
// length stay as given.
ChordBar block(const char* text, double start, double length, bool hidden = false) {
    return ChordBar{.startBeat = start,
                    .lengthBeats = length,
                    .chord = QString::fromUtf8(text),
                    .hideInPrintMode = hidden};
}
using K = ChartCell::Kind;

// Reduces cells to their kind and share of the width, so that the table below can leave out texts
// and rest glyphs.
QList<std::pair<K, int>> shape(const QList<ChartCell>& cells) {
    QList<std::pair<K, int>> out;
    for (const ChartCell& c : cells)
        out.append({c.kind, c.flex});
    return out;
}

} // namespace

TEST(ChartBar, Cells) {
    struct Case {
        const char* what;
        BarPtr bar;
        double length;
        double unit;
        QList<std::pair<K, int>> cells;
    };
    // A cell's flex is 100 times its beats, or 1 when it fills the bar alone. After a one-beat
    // chord the three free beats become a rest of 1 and then one of 2, so the longer rest starts
    // on beat 2. A six-beat chord in a four-beat bar is cut to 400. With a beat unit of 1.5, a gap
    // of 1.5 is a single rest of 150 and isn't split up.
    const Case cases[] = {
        {"two halves",
         Bar::make({.chordBars = {block("C", 0, 2), block("G", 2, 2)}}),
         4,
         1,
         {{K::chord, 200}, {K::chord, 200}}},
        {"a chord at beat 2: a half rest before it",
         Bar::make({.chordBars = {block("G", 2, 2)}}),
         4,
         1,
         {{K::rest, 200}, {K::chord, 200}}},
        {"rests after the last chord",
         Bar::make({.chordBars = {block("C", 0, 1)}}),
         4,
         1,
         {{K::chord, 100}, {K::rest, 100}, {K::rest, 200}}},
        {"a gap of 0.01 draws no rest",
         Bar::make({.chordBars = {block("C", 0, 3.99)}}),
         4,
         1,
         {{K::chord, 399}}},
        {"a chord past the bar end is cut",
         Bar::make({.chordBars = {block("C", 0, 6)}}),
         4,
         1,
         {{K::chord, 400}}},
        {"hidden in print keeps its width",
         Bar::make({.chordBars = {block("C", 0, 2, true), block("F", 2, 2)}}),
         4,
         1,
         {{K::empty, 200}, {K::chord, 200}}},
        {"no chords: one empty cell", Bar::make(), 4, 1, {{K::empty, 1}}},
        {"one-bar repeat",
         Bar::make({.repeatPrevBar = true, .chordBars = {block("C", 0, 4)}}),
         4,
         1,
         {{K::repeatSign, 1}}},
        {"6/8 dotted-quarter rest",
         Bar::make({.chordBars = {block("C", 1.5, 1.5)}}),
         3,
         1.5,
         {{K::rest, 150}, {K::chord, 150}}},
    };
    for (const Case& c : cases) {
        // The input takes a raw pointer, so the bar has to outlive the call; here the case table
        // owns it.
        EXPECT_EQ(shape(chartBarCells({.bar = c.bar.get(), .barLength = c.length, .beatUnit = c.unit})),
                  c.cells)
            << c.what;
    }
    // A dotted rest shows its dot.
    const BarPtr late = Bar::make({.chordBars = {block("C", 1.5, 1.5)}});
    const QList<ChartCell> cells = chartBarCells({.bar = late.get(), .barLength = 3, .beatUnit = 1.5});
    // Rest and dot are two code points in one string, so they stay together in one cell.
    EXPECT_EQ(cells[0].restGlyph, QString::fromUcs4(U"\uE4E5\uE1E7"));
}

TEST(ChartBar, ContinuationAnticipationAndBorders) {
    const BarPtr bar = Bar::make({.chordBars = {block("F", 2, 2)}});
    // The continued C7 has a length of 4 of its own, but continuationBeats sets its width to 200.
    // It fills the gap before F that would otherwise hold a half rest. The anticipated G has a
    // flex of 0 because it takes no share of the beats.
    const QList<ChartCell> cells = chartBarCells({.bar = bar.get(),
                                                  .incomingContinuation = block("C7", 0, 4),
                                                  .continuationBeats = 2,
                                                  .nextPreExtension = block("G", 0, 4)});
    // The checks below index three cells, so a wrong count has to end the test here.
    ASSERT_EQ(cells.size(), 3);
    EXPECT_EQ(cells[0], (ChartCell{K::chord, 200, QStringLiteral("C7")}));
    EXPECT_EQ(cells[1], (ChartCell{K::chord, 200, QStringLiteral("F")}));
    EXPECT_EQ(cells[2], (ChartCell{K::preExtension, 0, QStringLiteral("G")}));
    // A one-bar repeat still shows the anticipated chord.
    const BarPtr repeat = Bar::make({.repeatPrevBar = true});
    EXPECT_EQ(chartBarCells({.bar = repeat.get(), .nextPreExtension = block("G", 0, 4)}).size(), 2);

    // An empty left or right means that no plain border is drawn on that side; painter says that
    // the barline painter has work to do.
    struct Case {
        const char* what;
        Barline end, start;
        bool nextSection, first, last, prevHidden;
        std::optional<double> left, right;
        bool painter;
    };
    // Inside a line a bar draws just its right border of 1.0, and the left one is empty. After a
    // hidden bar it needs a left border of its own. The outer edges of a line are 1.5 wide.
    // Painter and border don't exclude each other: a repeat start at a line end keeps its right
    // border of 1.5 while the painter is used too.
    const Case cases[] = {
        {"inside a line", Barline::normal, Barline::normal, false, false, false, false, std::nullopt, 1.0,
         false},
        {"line start and end", Barline::normal, Barline::normal, false, true, true, false, 1.5, 1.5, false},
        {"after a hidden bar", Barline::finalThin, Barline::normal, false, false, false, true, 1.0, 1.0,
         false},
        {"a section follows: double barline by the painter", Barline::normal, Barline::normal, true, false,
         false, false, std::nullopt, std::nullopt, true},
        {"start repeat at a line head", Barline::normal, Barline::repeatStart, false, true, false, false,
         std::nullopt, 1.0, true},
        {"repeat start at a line end", Barline::repeatStart, Barline::normal, false, false, true, false,
         std::nullopt, 1.5, true},
    };
    for (const Case& c : cases) {
        const ChartBorders b = chartBarBorders(c.end, c.start, c.nextSection, c.first, c.last, c.prevHidden);
        EXPECT_EQ(b.left, c.left) << c.what;
        EXPECT_EQ(b.right, c.right) << c.what;
        EXPECT_EQ(b.barlinePainter, c.painter) << c.what;
    }
}

namespace {

const SmuflMetrics& chartMetrics() {
    // Loaded on the first call and kept for the rest of the run, so the returned reference stays
    // valid. The fonts folder has to sit beside the build folder.
    static const SmuflMetrics m = SmuflMetrics::fromFolder(QStringLiteral(CV_BUILD_DIR "/../fonts"));
    return m;
}

// Every character half as wide as the size.
QSizeF halfWidth(const QString& text, const QString&, double size, int) {
    // A fixed width per character makes the expected positions plain arithmetic, independent of
    // the installed fonts.
    return {text.size() * size / 2, size};
}

double firstX(const DisplayList& items, const QString& text) {
    for (const DrawItem& i : items) {
        if (i.text == text) return i.at.x();
    }
    // Stands for a text that isn't in the list, which is why the tests take -1 as absent and zero
    // or more as present.
    return -1;
}

} // namespace

TEST(ChartBar, ItemsShareTheRowByTheChordsLengths) {
    const BarPtr bar = Bar::make({.chordBars = {block("A", 0, 3), block("D", 3, 1)}});
    const ChartBarMeasures m{.metrics = &chartMetrics(), .runs = halfWidth};
    // First in its line: a 1.5 border on the left, 1.0 on the right inside the line, margins of 12.
    const DisplayList items = chartBarItems({.bar = bar.get()}, {.firstInLine = true}, QSizeF(427.5, 100), m);
    // This leaves 401 px. A has three of the four beats and takes 300.75, so D starts at 13.5 +
    // 300.75 = 314.25.
    const double room = 427.5 - 1.5 - 12 - 1 - 12;
    EXPECT_DOUBLE_EQ(firstX(items, QStringLiteral("A")), 1.5 + 12);
    EXPECT_DOUBLE_EQ(firstX(items, QStringLiteral("D")), 1.5 + 12 + room * 0.75);
    // The left border comes first in the list and spans the full height.
    EXPECT_EQ(items.first().rect, QRectF(0, 0, 1.5, 100));

    // A time signature takes its room (and the left margin shrinks to 3); the next bar's anticipated
    // chord takes its own width at the end, after a caret.
    const DisplayList withSig = chartBarItems({.bar = bar.get(), .nextPreExtension = block("G", 0, 4)},
                                              {.timeSig = TimeSig{4, 3}}, QSizeF(400, 100), m);
    // Digits in the chart are 1.6 times the normal size, about 22.47, so one column of them is
    // 11.24 wide; with 14 added the signature takes about 25.24. This bar isn't first in its line,
    // so no left border is added.
    const double sig = timeSigStackWidth(3, 4, timeSigDigitSize(1) * 1.6) + 14;
    EXPECT_DOUBLE_EQ(firstX(withSig, QStringLiteral("A")), 3 + sig);
    const double caretX = firstX(withSig, QStringLiteral("^"));
    // The caret is one character of size 60, 30 px wide under halfWidth, and G follows it
    // directly.
    EXPECT_DOUBLE_EQ(firstX(withSig, QStringLiteral("G")), caretX + 30);
    // The anticipated chord is measured back from the right: 8 before the caret, 30 for the caret
    // and 30 for G make 68. With the border of 1 and the margin of 12 the block starts at 319 and
    // the caret at 327.
    EXPECT_NEAR(caretX - 8, 400 - 1 - 12 - (8 + 30 + 30), 1e-9);
}

TEST(ChartBar, RepeatSignRestsAndMultiBarRest) {
    const ChartBarMeasures m{.metrics = &chartMetrics(), .runs = halfWidth};
    // The bar has a chord of its own, so the check for A shows that the repeat sign replaces it.
    const BarPtr repeat = Bar::make({.repeatPrevBar = true, .chordBars = {block("A", 0, 4)}});
    const DisplayList sign = chartBarItems({.bar = repeat.get()}, {}, QSizeF(300, 100), m);
    EXPECT_EQ(firstX(sign, QStringLiteral("A")), -1); // the sign stands in for the chords
    EXPECT_GE(firstX(sign, QString(QChar(smufl::repeat1Bar))), 0);

    const BarPtr late = Bar::make({.chordBars = {block("E", 2, 2)}});
    int rests = 0;
    // The comparison counts as 1 or 0, so rests ends up as the number of half-rest glyphs; the two
    // free beats before E have to give exactly one.
    for (const DrawItem& i : chartBarItems({.bar = late.get()}, {}, QSizeF(300, 100), m))
        rests += i.text == QString(QChar(smufl::restHalf));
    EXPECT_EQ(rests, 1);

    QStringList digits;
    for (const DrawItem& i :
         chartBarItems({.bar = Bar::make().get()}, {.multiRestSpan = 8}, QSizeF(300, 100), m)) {
        // The font family singles out the count's digits from the other items of the bar.
        if (i.family == QLatin1String("Petaluma")) digits << i.text;
    }
    // SMuFL places the time signature digits from U+E080 on, so the count 8 is U+E088.
    EXPECT_EQ(digits, QStringList{QString(QChar(0xE088))});

    // The screen row: the time signature raised into the chord row, the count above the row.
    const DisplayList row = noStaffRowItems(TimeSig{4, 3}, 8, 1, QSizeF(200, 40), chartMetrics());
    int petaluma = 0;
    for (const DrawItem& i : row)
        petaluma += i.family == QLatin1String("Petaluma");
    EXPECT_EQ(petaluma, 4); // 3, 4, the slash and 8
    // The count is last in the list, and its negative y puts it above the row's top edge.
    EXPECT_LT(row.last().at.y(), 0);
}
