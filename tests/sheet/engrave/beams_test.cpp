// Beam groups per time signature, stem directions, slant limits, minimum stems and partial beams.
#include "sheet/engrave/beams.h"

#include "model/song_geometry.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {

// Passing std::nullopt as the pitch also sets isRest, so a rest can't carry a pitch by mistake.
// The default 71 is the B on the treble staff's middle line, step 0.
ResolvedEntry e(double start, double length, std::optional<int> pitch = 71) {
    return {Note{.startBeat = start, .lengthBeats = length, .isRest = !pitch, .pitchMidi = pitch}, false};
}
// The length is the written one, while the start must already be in sounding beats: three written
// eighths (0.5) start a third of a beat apart, not half a beat.
ResolvedEntry tripEntry(double start, double written, int index, int pitch = 71) {
    return {Note{.startBeat = start,
                 .lengthBeats = written,
                 .pitchMidi = pitch,
                 .tupletRatio = 3,
                 .tupletIndex = index},
            false};
}
QList<ResolvedEntry> run(double from, double step, int count, double length) {
    QList<ResolvedEntry> out;
    for (int i = 0; i < count; ++i)
        out << e(from + i * step, length);
    return out;
}

} // namespace

TEST(Beams, GroupsPerTimeSignature) {
    // Start distance of triplet eighths: 0.5 written beats times 2/3.
    const double t = 1.0 / 3;
    struct Case {
        const char* what;
        int num;
        int den;
        QList<ResolvedEntry> entries;
        QList<QList<int>> groups;
    };
    // Groups hold indexes into the entries, and an entry without a partner appears in none. In the
    // leap case, 60 and 81 lie twelve staff steps apart, so entry 0 is left alone while 1 to 3
    // still join. In the rest case, entry 1 shares its start with entry 0; it is skipped but keeps
    // its index, which makes the group {0, 2} and not {0, 1}.
    const Case cases[] = {
        {"4/4 eight eighths: two halves", 4, 4, run(0, 0.5, 8, 0.5), {{0, 1, 2, 3}, {4, 5, 6, 7}}},
        {"4/4 sixteenths break at every beat", 4, 4, run(0, 0.25, 8, 0.25), {{0, 1, 2, 3}, {4, 5, 6, 7}}},
        {"4/4 an eighth at 1.5 never joins a sixteenth at 2",
         4,
         4,
         {e(0, 1), e(1, 0.5), e(1.5, 0.5), e(2, 0.25), e(2.25, 0.25), e(2.5, 0.5), e(3, 1)},
         {{1, 2}, {3, 4, 5}}},
        {"3/4 six eighths: one group per beat", 3, 4, run(0, 0.5, 6, 0.5), {{0, 1}, {2, 3}, {4, 5}}},
        {"6/8 six eighths: two groups of three", 6, 8, run(0, 0.5, 6, 0.5), {{0, 1, 2}, {3, 4, 5}}},
        {"6/8 a quarter and an eighth never join", 6, 8, {e(0, 1), e(1, 0.5), e(1.5, 1), e(2.5, 0.5)}, {}},
        {"3/8 eighths stay apart", 3, 8, run(0, 0.5, 3, 0.5), {}},
        {"3/8 sixteenths in pairs", 3, 8, run(0, 0.25, 6, 0.25), {{0, 1}, {2, 3}, {4, 5}}},
        {"a triplet forms its own group, the next triplet another",
         4,
         4,
         {e(0, 0.5), e(0.5, 0.5), tripEntry(1, 0.5, 0), tripEntry(1 + t, 0.5, 1),
          tripEntry(1 + 2 * t, 0.5, 2), tripEntry(2, 0.5, 0), tripEntry(2 + t, 0.5, 1),
          tripEntry(2 + 2 * t, 0.5, 2)},
         {{0, 1}, {2, 3, 4}, {5, 6, 7}}},
        {"a leap of more than ten steps breaks the group",
         4,
         4,
         {e(0, 0.5, 60), e(0.5, 0.5, 81), e(1, 0.5, 79), e(1.5, 0.5, 77)},
         {{1, 2, 3}}},
        {"a rest breaks the group; chord notes are not members",
         4,
         4,
         {e(0, 0.5), e(0, 0.5, 74), e(0.5, 0.5), e(1, 0.5, std::nullopt), e(1.5, 0.5)},
         {{0, 2}}},
    };
    for (const Case& c : cases) {
        // The last argument is the bar length in quarter-note beats, so 6/8 gives 6 * 4 / 8 = 3
        // and 3/8 gives 1.5.
        EXPECT_EQ(beamGroups(c.entries, beatUnitInBeats(c.num, c.den), c.num * 4.0 / c.den), c.groups)
            << c.what;
    }
}

TEST(Beams, StemDirectionOfAGroup) {
    struct Case {
        QList<int> steps;
        bool down;
    };
    // Steps count from the middle line, and the head farthest from it decides. In {-4, 2, 3} the
    // single low head wins over two high ones, so the stems go up; at equal distance, as in {-3,
    // 3} or {0, 0}, they go down.
    const Case cases[] = {
        {{-2, 0}, false}, // the farther note below the middle: up
        {{0, 1}, true},   {{-3, 3}, true}, {{-4, 2, 3}, false}, {{-1, -2}, false}, {{0, 0}, true},
    };
    for (const Case& c : cases) {
        QList<int> group;
        // The group holds plain indexes, so the callback given to stemDownForGroup can look each
        // step up in the case's own list.
        for (int i = 0; i < c.steps.size(); ++i)
            group << i;
        EXPECT_EQ(stemDownForGroup(group, [&](int i) { return c.steps[i]; }), c.down) << c.steps.size();
    }
}

TEST(Beams, SlantLimits) {
    struct Case {
        int stepDiff;
        bool two;
        double span;
        double limit;
    };
    // The slant grows with the step difference and stops at 13.5, so 12 steps give no more than 7.
    // Two further caps of 4.5 apply: four steps would allow 9, but a two-note group gets 4.5, and
    // seven steps over a span of 29 get 4.5 where a span of 40 still gets 13.5. The row {1, true,
    // 10} stays at 2.25 because it is already below both caps.
    const Case cases[] = {
        {0, false, 100, 0},     {1, false, 100, 2.25}, {2, false, 100, 4.5},   {3, false, 100, 6.75},
        {4, false, 100, 9},     {5, false, 100, 9},    {6, false, 100, 11.25}, {7, false, 40, 13.5},
        {12, false, 100, 13.5}, {4, true, 100, 4.5},   {7, false, 29, 4.5},    {1, true, 10, 2.25},
    };
    for (const Case& c : cases)
        EXPECT_EQ(slantInPxForStepDiff(c.stepDiff, c.two, c.span), c.limit) << c.stepDiff;
}

TEST(Beams, LayoutsKeepOuterStemsAndTheMinimumLength) {
    RowGeometry row{.left = 0, .pxPerBeat = 40, .middleY = 50, .scale = 1};
    // A two-note group a fifth apart (C5 up to G5 above the middle: stems down) slants at most 4.5.
    const QList<ResolvedEntry> fifth{e(0, 0.5, 72), e(0.5, 0.5, 79)};
    const BeamLayout l = computeBeamLayouts(row, {{0, 1}}, {}, fifth).first();
    EXPECT_TRUE(l.stemDown);
    EXPECT_NEAR(std::abs(l.end.y() - l.start.y()), 4.5, 1e-9);
    // The heads lie four steps (18 px) apart and the beam slants by only 4.5, so the two stems
    // can't be equal; 31.5, seven steps of 4.5, is a lower bound for both.
    for (int i : {0, 1})
        EXPECT_GE(l.stemLengths.value(i), 31.5 - 1e-9);
    // Stem ends are keyed by entry index, and those of the outer notes coincide with the beam's
    // own end points.
    EXPECT_EQ(l.stemEnds.value(0), l.start);
    EXPECT_EQ(l.stemEnds.value(1), l.end);
    // The down stem sits on the head's left edge.
    EXPECT_NEAR(l.start.x(), 7 + 0.5 - headEdgeHalfW(NoteStyle::sebastian, 1), 1e-9);

    // Inner heads far from the beam line: the shortest stem 20 moves the whole beam 2.5 away.
    const QList<ResolvedEntry> arch{e(0, 0.5, 60), e(0.5, 0.5, 60), e(1, 0.5, 60)};
    // These steps take precedence over the pitches: the three notes share pitch 60, yet the inner
    // head is placed at -3.
    QMap<int, int> steps{{0, -6}, {1, -3}, {2, -6}};
    // Stems up; inner head 3 steps (13.5 px) higher than the outer ones: stem 31.5 - 13.5 = 18 < 22.5.
    const BeamLayout up = computeBeamLayouts(row, {{0, 1, 2}}, steps, arch).first();
    EXPECT_FALSE(up.stemDown);
    EXPECT_NEAR(up.stemLengths.value(1), 22.5, 1e-9);
    // The beam moves as a whole, so the 4.5 that the inner stem gains (18 to 22.5) is added to the
    // outer stems too, giving 36.
    EXPECT_NEAR(up.stemLengths.value(0), 31.5 + 4.5, 1e-9);
    EXPECT_NEAR(up.start.y(), row.stepY(-6) - 36, 1e-9);

    // Mode A: every stem up from the line.
    row.modeB = false;
    EXPECT_FALSE(computeBeamLayouts(row, {{0, 1}}, {}, fifth).first().stemDown);
}

TEST(Beams, PartialBeamOfADottedRhythm) {
    RowGeometry row{.left = 0, .pxPerBeat = 40, .middleY = 50, .scale = 1};
    const QList<ResolvedEntry> dotted{e(0, 0.75, 64), e(0.75, 0.25, 64)};
    const QList<BeamLayout> layouts = computeBeamLayouts(row, {{0, 1}}, {}, dotted);
    const QList<BeamSegment> segments = beamSegments(layouts, dotted, 1);
    ASSERT_EQ(segments.size(), 2);
    // The short beam starts at the sixteenth, so a is the right-hand stem and b the left-hand one.
    const QPointF a = layouts[0].stemEnds.value(1);
    const QPointF b = layouts[0].stemEnds.value(0);
    // The short beam covers 0.4 of the distance to the neighbour: the stems are 0.75 * 40 = 30 px
    // apart, so it is 12 px long.
    const QPointF partial = a + 0.4 * (b - a);
    // Stems up: the second level lies 6.75 below the primary, pointing back to the dotted eighth.
    EXPECT_EQ(segments[1].points, (QList<QPointF>{partial + QPointF(0, 6.75), a + QPointF(0, 6.75)}));
    // The primary beam starts 0.6 px left of the stem's end point.
    EXPECT_EQ(segments[0].points.first(), layouts[0].start - QPointF(0.6, 0));
    const DisplayList items = beamItems(segments, kInk, 1);
    ASSERT_EQ(items.size(), 2);
    // Point 3 is the corner below point 0, so their distance is the beam's thickness, 4.5. With
    // levels 6.75 apart, 2.25 stays open between two beams.
    EXPECT_EQ(items[0].points[3], segments[0].points[0] + QPointF(0, 4.5));
}
