// The print-mode chart bar: cells with widths by chord length, rests in the gaps, the one-bar repeat,
// the anticipated chord and the borders.
#include "sheet/engrave/chart_bar.h"

#include "sheet/engrave/glyph_metrics.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {

ChordBar block(const char* text, double start, double length, bool hidden = false) {
    return ChordBar{.startBeat = start,
                    .lengthBeats = length,
                    .chord = QString::fromUtf8(text),
                    .hideInPrintMode = hidden};
}
using K = ChartCell::Kind;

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
        EXPECT_EQ(shape(chartBarCells({.bar = c.bar.get(), .barLength = c.length, .beatUnit = c.unit})),
                  c.cells)
            << c.what;
    }
    // A dotted rest shows its dot.
    const BarPtr late = Bar::make({.chordBars = {block("C", 1.5, 1.5)}});
    const QList<ChartCell> cells = chartBarCells({.bar = late.get(), .barLength = 3, .beatUnit = 1.5});
    EXPECT_EQ(cells[0].restGlyph, QString::fromUcs4(U"\uE4E5\uE1E7"));
}

TEST(ChartBar, ContinuationAnticipationAndBorders) {
    const BarPtr bar = Bar::make({.chordBars = {block("F", 2, 2)}});
    const QList<ChartCell> cells = chartBarCells({.bar = bar.get(),
                                                  .incomingContinuation = block("C7", 0, 4),
                                                  .continuationBeats = 2,
                                                  .nextPreExtension = block("G", 0, 4)});
    ASSERT_EQ(cells.size(), 3);
    EXPECT_EQ(cells[0], (ChartCell{K::chord, 200, QStringLiteral("C7")}));
    EXPECT_EQ(cells[1], (ChartCell{K::chord, 200, QStringLiteral("F")}));
    EXPECT_EQ(cells[2], (ChartCell{K::preExtension, 0, QStringLiteral("G")}));
    // A one-bar repeat still shows the anticipated chord.
    const BarPtr repeat = Bar::make({.repeatPrevBar = true});
    EXPECT_EQ(chartBarCells({.bar = repeat.get(), .nextPreExtension = block("G", 0, 4)}).size(), 2);

    struct Case {
        const char* what;
        Barline end, start;
        bool nextSection, first, last, prevHidden;
        std::optional<double> left, right;
        bool painter;
    };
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
