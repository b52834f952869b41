// Ties, slurs and chord bows inside a bar: end points and directions, and their crescent shapes.
#include "sheet/engrave/bows.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {

ResolvedEntry bowEntry(double start, double length, std::optional<int> pitch, bool tie = false,
                       BowToNext bow = BowToNext::none) {
    return {Note{.startBeat = start, .lengthBeats = length, .pitchMidi = pitch, .bowToNext = bow}, tie};
}

} // namespace

TEST(Bows, TieEndsAndDirections) {
    struct Case {
        const char* what;
        bool modeB;
        double scale;
        int step;
        double y; // relative to the head centre
        bool archesUp;
    };
    const Case cases[] = {
        {"middle line, stems down: above the heads, arching up", true, 1, 0, -4.5, true},
        {"below the middle, stems up: 1.5 above the head after the painter's 3 down", true, 1, -2, -4.5,
         false},
        {"print scale", true, 1.5, 0, -6.75, true},
        {"mode A rhythm line: below the line, arching down", false, 1, 0, 4.5, false},
    };
    for (const Case& c : cases) {
        const RowGeometry row{.left = 10, .pxPerBeat = 40, .middleY = 60, .scale = c.scale, .modeB = c.modeB};
        const QList<ResolvedEntry> entries{bowEntry(0, 1, 71, true), bowEntry(1, 1, 71)};
        const QList<Tie> ties = intraBarTies(row, entries, [&](int) { return c.step; });
        ASSERT_EQ(ties.size(), 1) << c.what;
        const double head = c.modeB ? row.stepY(c.step) : row.middleY;
        EXPECT_DOUBLE_EQ(ties[0].y, head + c.y) << c.what;
        EXPECT_EQ(ties[0].stemDown, c.archesUp) << c.what;
        EXPECT_DOUBLE_EQ(ties[0].sourceX, 17);
        EXPECT_DOUBLE_EQ(ties[0].targetX, 57);
        // The painted ends lie 3 × scale further in the arch's direction; the middle bulges 16 × scale.
        const DrawItem shape = tieItems(ties, kInk, c.scale).first();
        const double dir = c.archesUp ? -1 : 1;
        EXPECT_DOUBLE_EQ(shape.points[0].y(), head + c.y + 3 * c.scale * dir) << c.what;
        EXPECT_DOUBLE_EQ(shape.points[1].y(), shape.points[0].y() + dir * 16 * c.scale) << c.what;
        EXPECT_DOUBLE_EQ(shape.points[0].x(), 17 + 2 * c.scale);
    }
}

TEST(Bows, WhichTiesAndSlursAreMade) {
    const RowGeometry row{.left = 0, .pxPerBeat = 40, .middleY = 60};
    // A note split into three tied pieces shows two ties; its last piece's tie to the next bar is not drawn.
    const QList<ResolvedEntry> split{bowEntry(0, 1, 64, true), bowEntry(1, 1, 64, true),
                                     bowEntry(2, 1, 64, true)};
    EXPECT_EQ(intraBarTies(row, split, [](int) { return -5; }).size(), 2);
    // No tie to or from a rest.
    const QList<ResolvedEntry> toRest{bowEntry(0, 1, 64, true),
                                      {Note{.startBeat = 1, .lengthBeats = 1, .isRest = true}, false}};
    EXPECT_TRUE(intraBarTies(row, toRest, [](int) { return -5; }).isEmpty());
    // Ties whose heads lie at most 4 × scale apart are not painted.
    EXPECT_TRUE(tieItems({Tie{10, false, 14, 50}}, kInk, 1).isEmpty());
    EXPECT_EQ(tieItems({Tie{10, false, 14.1, 50}}, kInk, 1).size(), 1);

    // A slur follows both heads; with stems up both ends lie 4.5 below them.
    const QList<ResolvedEntry> slurred{bowEntry(0, 1, 60, false, BowToNext::slur), bowEntry(1, 1, 67)};
    const QList<int> steps{-6, -2};
    const QList<Slur> slurs = intraBarSlurs(row, slurred, [&](int i) { return steps[i]; });
    ASSERT_EQ(slurs.size(), 1);
    EXPECT_EQ(slurs[0], (Slur{7, row.stepY(-6) + 4.5, 47, row.stepY(-2) + 4.5, false}));
    // Ends given right to left are painted left to right.
    const DrawItem s = slurItems({Slur{47, 20, 7, 30, true}}, kInk, 1).first();
    EXPECT_EQ(s.points.first(), QPointF(9, 27));
    EXPECT_EQ(s.points[2], QPointF(45, 17));
}

TEST(Bows, ChordBowsBetweenChordBlocks) {
    const RowGeometry row{.left = 0, .pxPerBeat = 40, .middleY = 60};
    const auto bar = [](const char* a, const char* b, BowToNext bow) {
        return Bar::make(
            {.chordBars = {ChordBar{.startBeat = 0, .lengthBeats = 2, .chord = a, .bowToNext = bow},
                           ChordBar{.startBeat = 2, .lengthBeats = 2, .chord = b}}});
    };
    struct Case {
        const char* what;
        BarPtr bar;
        AutoChordNotesMode mode;
        int ties;
        int slurs;
    };
    const Case cases[] = {
        {"root mode: one tie", bar("C", "F", BowToNext::tie), AutoChordNotesMode::root, 1, 0},
        {"triad mode: one tie per tone", bar("C", "F", BowToNext::tie), AutoChordNotesMode::triad, 3, 0},
        {"slur joins the lowest tones", bar("C", "F", BowToNext::slur), AutoChordNotesMode::triad, 0, 1},
        {"N.C. on either side: no bow", bar("C", "N.C.", BowToNext::tie), AutoChordNotesMode::triad, 0, 0},
        {"a slash block: no bow", bar("/", "C", BowToNext::tie), AutoChordNotesMode::triad, 0, 0},
        {"no chord notes: no bow", bar("C", "F", BowToNext::tie), AutoChordNotesMode::none, 0, 0},
        {"no bow set", bar("C", "F", BowToNext::none), AutoChordNotesMode::triad, 0, 0},
    };
    for (const Case& c : cases) {
        const ChordBows bows = autoChordBows(row, *c.bar, c.mode, std::nullopt);
        EXPECT_EQ(bows.ties.size(), c.ties) << c.what;
        EXPECT_EQ(bows.slurs.size(), c.slurs) << c.what;
    }
    // A root tie C4 to F4: both ends at the C's step spread, lifted 8.5; it arches downwards.
    const Tie t = autoChordBows(row, *bar("C", "F", BowToNext::tie), AutoChordNotesMode::root, std::nullopt)
                      .ties.first();
    const double c4 = row.stepY(-6);
    const double f4 = row.stepY(-3);
    const double adj = chordBowSpreadAdj(-6, 1) - 8.5;
    EXPECT_DOUBLE_EQ(t.y, std::max(c4 + adj, f4 + adj));
    EXPECT_FALSE(t.stemDown);
    EXPECT_DOUBLE_EQ(t.sourceX, 7);
    EXPECT_DOUBLE_EQ(t.targetX, 87);
    EXPECT_DOUBLE_EQ(chordBowSpreadAdj(2, 1.5), 2 * 4.5 * 1.5 * 0.26);
}
