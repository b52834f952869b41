#include "page/page_line_cache.h"

#include "model/song_builders.h"
#include "model/song_geometry.h"

#include <gtest/gtest.h>

namespace cv {
namespace {

using test::plainBars;
using test::songOf;

constexpr int kLines = 40;

// Forty lines of four bars, some with lyrics, a marker or the second mode, so the lines differ in height.
SongPtr variedSong() {
    QList<BarPtr> bars = plainBars(4 * kLines);
    for (int i = 0; i < bars.size(); ++i) {
        if (i % 7 == 0) bars[i] = bars[i]->copyWith({.lyrics = QStringLiteral("la")});
        if (i % 11 == 0) bars[i] = bars[i]->copyWith({.segnoMarker = true});
        if (i % 13 == 0) bars[i] = bars[i]->copyWith({.modus = BarModus::modeB});
    }
    return songOf(bars, SongFields{.title = QStringLiteral("Tops")});
}

// Every line fact and top the geometry answers, for comparing two geometries of the same inputs.
struct Column {
    std::vector<double> tops;
    std::vector<std::tuple<int, int, bool, bool, bool, bool, double>> lines;
    friend bool operator==(const Column&, const Column&) = default;
};

Column columnOf(const PageGeometry& g) {
    Column c;
    const int lines = lineCount(g.song());
    for (int line = 0; line <= lines; ++line)
        c.tops.push_back(g.lineTopY(line));
    for (int line = 0; line < lines; ++line)
        c.lines.emplace_back(g.lineFirstBar(line), g.lineBarCount(line), g.lineHasLyrics(line),
                             g.lineHasMarker(line), g.lineHasEffectiveModeB(line), g.lineHasVolta(line),
                             g.lineSystemHeight(line));
    return c;
}

int keptFacts(const PageLineCache& cache) {
    int n = 0;
    for (const std::optional<PageLineFacts>& f : cache.facts)
        n += f.has_value();
    return n;
}

// A geometry made after another keeps the facts of the lines an edit left alone and the tops above
// the first changed line; what it answers is what a geometry made from nothing answers, and the
// geometry made before goes on answering for its own song.
TEST(PageLineCache, AnEditKeepsTheLinesItLeftAlone) {
    struct Case {
        const char* name;
        std::function<PageGeometryInputs(const PageGeometryInputs&)> change;
        int keptLines; // lines whose facts were kept
        int keptTops;  // tops kept, from line 0 down
    };
    const auto withBars = [](const PageGeometryInputs& in, const std::function<void(QList<BarPtr>&)>& edit) {
        SongFields f = in.song->fields();
        edit(f.bars);
        PageGeometryInputs next = in;
        next.song = Song::make(std::move(f));
        return next;
    };
    const QList<Case> cases = {
        {"lyrics in a bar of line 5",
         [&](const PageGeometryInputs& in) {
             return withBars(in, [](QList<BarPtr>& bars) {
                 bars[21] = bars[21]->copyWith({.lyrics = QStringLiteral("lo")});
             });
         },
         kLines - 1, 6},
        // The lines after the changed ones stand where they stood only while the changed ones keep
        // their heights: a taller line moves every line below it.
        {"a segno makes line 6 taller",
         [&](const PageGeometryInputs& in) {
             return withBars(
                 in, [](QList<BarPtr>& bars) { bars[25] = bars[25]->copyWith({.segnoMarker = true}); });
         },
         kLines - 1, 7},
        {"lyrics in line 2, which had none",
         [&](const PageGeometryInputs& in) {
             return withBars(in, [](QList<BarPtr>& bars) {
                 bars[9] = bars[9]->copyWith({.lyrics = QStringLiteral("new")});
             });
         },
         kLines - 1, 3},
        {"the second mode in the first bar of line 8 changes line 7 too",
         [&](const PageGeometryInputs& in) {
             return withBars(
                 in, [](QList<BarPtr>& bars) { bars[32] = bars[32]->copyWith({.modus = BarModus::modeB}); });
         },
         kLines - 2, 8},
        {"lyrics in the last bar of line 7 changes line 8 too",
         [&](const PageGeometryInputs& in) {
             return withBars(in, [](QList<BarPtr>& bars) {
                 bars[31] = bars[31]->copyWith({.lyrics = QStringLiteral("li")});
             });
         },
         kLines - 2, 8},
        {"a bar inserted in line 5 moves every later bar",
         [&](const PageGeometryInputs& in) {
             return withBars(in, [](QList<BarPtr>& bars) { bars.insert(22, Bar::make()); });
         },
         5, 6},
        {"a bar of the last line: every top but the last",
         [&](const PageGeometryInputs& in) {
             return withBars(in, [](QList<BarPtr>& bars) {
                 bars.last() = bars.last()->copyWith({.lyrics = QStringLiteral("end")});
             });
         },
         kLines - 1, kLines},
        {"another title moves every line",
         [](const PageGeometryInputs& in) {
             PageGeometryInputs next = in;
             next.song = in.song->copyWith({.title = QString()});
             return next;
         },
         0, 0},
        {"another lyrics size",
         [](const PageGeometryInputs& in) {
             PageGeometryInputs next = in;
             next.settings.lyricsFontSize += 4;
             return next;
         },
         0, 0},
        {"print",
         [](const PageGeometryInputs& in) {
             PageGeometryInputs next = in;
             next.print = true;
             return next;
         },
         0, 0},
    };
    // An edited song installed after the one before shares its line starts; one made anew has its own.
    for (const Case& c : cases)
        for (const bool sharedStarts : {false, true}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(sharedStarts ? "line starts shared" : "line starts of its own");
            const PageGeometryInputs in{.song = variedSong()};
            const PageGeometry before(in);
            const Column old = columnOf(before);

            const PageGeometryInputs next = c.change(in);
            if (sharedStarts) shareLineStartsAndBarTable(*in.song, *next.song);
            const PageGeometry after(next, nullptr, nullptr, before.lineCache());
            ASSERT_NE(after.lineCache(), before.lineCache());
            EXPECT_EQ(keptFacts(*after.lineCache()), c.keptLines);
            EXPECT_EQ(int(after.lineCache()->topYs.size()), c.keptTops);
            EXPECT_EQ(columnOf(after), columnOf(PageGeometry(next)));
            EXPECT_EQ(columnOf(before), old) << "the earlier geometry keeps its own song's column";
        }
}

// Geometries of the same inputs share one cache: a page asks for its column once per song and look.
TEST(PageLineCache, TheSameInputsShareOneCache) {
    const PageGeometryInputs in{.song = variedSong()};
    const PageGeometry first(in);
    first.lineTopY(kLines);
    const PageGeometry second(in, nullptr, nullptr, first.lineCache());
    EXPECT_EQ(second.lineCache(), first.lineCache());
    EXPECT_EQ(int(second.lineCache()->topYs.size()), kLines + 1);
    // A setting the geometry does not read keeps the cache too.
    PageGeometryInputs other = in;
    other.settings.defaultTempoBpm = in.settings.defaultTempoBpm + 10;
    EXPECT_EQ(PageGeometry(other, nullptr, nullptr, first.lineCache()).lineCache(), first.lineCache());
}

// The bar under a point, found by halving the column, is the one a walk down every line finds, at
// every height of a page whose lines differ, with and without the band above the bar rows.
TEST(PageLineCache, TheBarUnderAPointIsTheOneAWalkFinds) {
    for (const bool print : {false, true}) {
        for (const double extension : {0.0, 17.0, 200.0}) {
            SCOPED_TRACE(::testing::Message() << "print " << print << ", extension " << extension);
            const PageGeometry g(PageGeometryInputs{.song = variedSong(), .print = print});
            const double end = g.lineTopY(kLines) + 50;
            int hits = 0;
            for (double y = -10; y < end; y += 1.5) {
                std::optional<int> line;
                for (int i = 0; i < kLines && !line; ++i) {
                    const double rowTop = g.lineBarRowTop(i);
                    const double lower =
                        extension <= 0 ? rowTop : g.lineTopY(i) + g.numberStripHeight() - extension;
                    const double upper = rowTop + g.lineBarHeight(i) + (extension > 0 ? 20 : 0);
                    if (lower <= y && y < upper) line = i;
                }
                const QPointF p(g.sheetLeftPad() + 10, y);
                const std::optional<int> bar = g.barIdxAt(p, extension);
                ASSERT_EQ(bar.has_value(), line.has_value()) << "y " << y;
                if (line) {
                    EXPECT_EQ(*bar, g.lineFirstBar(*line)) << "y " << y;
                    ++hits;
                }
            }
            EXPECT_GT(hits, kLines * 10);
        }
    }
}

// The lines within a band of the page: those whose rows reach into it.
TEST(PageLineCache, LinesWithinABand) {
    const PageGeometry g(PageGeometryInputs{.song = variedSong()});
    const double top5 = g.lineTopY(5);
    const double top9 = g.lineTopY(9);
    EXPECT_EQ(g.linesWithin(top5, top9 - 1), std::pair(5, 8));
    EXPECT_EQ(g.linesWithin(top5 + 1, top9), std::pair(5, 9));
    EXPECT_EQ(g.linesWithin(-5000, g.lineTopY(0)), std::pair(0, 0));
    EXPECT_EQ(g.linesWithin(-5000, g.lineTopY(0) - 1), std::nullopt) << "above the first line";
    EXPECT_EQ(g.linesWithin(g.lineTopY(kLines) + 1, 1e9), std::nullopt);
    EXPECT_EQ(g.linesWithin(0, 1e9), std::pair(0, kLines - 1));
    EXPECT_EQ(g.linesWithin(top9, top5), std::nullopt);
}

} // namespace
} // namespace cv
