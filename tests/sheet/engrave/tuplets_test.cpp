// Triplet brackets: slots, heights, lifts, partial triplets and the bracket of a triplet being entered.
#include "sheet/engrave/tuplets.h"

#include <gtest/gtest.h>
#include <limits>

using namespace cv;

namespace {

const double t = 1.0 / 3;

ResolvedEntry tupletEntry(double start, double written, int index, std::optional<int> pitch = 71) {
    return {Note{.startBeat = start,
                 .lengthBeats = written,
                 .isRest = !pitch,
                 .pitchMidi = pitch,
                 .tupletRatio = 3,
                 .tupletIndex = index},
            false};
}

QList<ResolvedEntry> eighthTriplet(double at, int pitch) {
    return {tupletEntry(at, 0.5, 0, pitch), tupletEntry(at + t, 0.5, 1, pitch),
            tupletEntry(at + 2 * t, 0.5, 2, pitch)};
}

double lift(const TupletGroup& g, double scale) {
    const DisplayList items = tupletBracketItems({g}, kInk, scale);
    double top = g.members[0].y;
    for (const TupletMember& m : g.members)
        top = std::min(top, m.y);
    return (top - items[0].points[1].y()) / scale;
}

} // namespace

TEST(Tuplets, BracketLifts) {
    const RowGeometry row{.left = 0, .pxPerBeat = 60, .middleY = 60};
    struct Case {
        const char* what;
        QList<ResolvedEntry> entries;
        double scale;
        double lift;
    };
    const Case cases[] = {
        {"eighths on the middle line: stems down", eighthTriplet(0, 71), 1, 16},
        {"eighths below the middle line", eighthTriplet(0, 64), 1, 46},
        {"quarters below the middle line",
         {tupletEntry(0, 1, 0, 64), tupletEntry(2 * t, 1, 1, 64), tupletEntry(4 * t, 1, 2, 64)},
         1,
         44},
        {"print scale", eighthTriplet(0, 64), 1.5, 46},
    };
    for (const Case& c : cases) {
        RowGeometry r = row;
        r.scale = c.scale;
        const QList<TupletGroup> groups = tupletGroups(r, {}, c.entries, std::nullopt);
        ASSERT_EQ(groups.size(), 1) << c.what;
        EXPECT_DOUBLE_EQ(lift(groups[0], c.scale), c.lift) << c.what;
        // Heads follow the print positions of the notes.
        EXPECT_DOUBLE_EQ(groups[0].members[0].y,
                         r.middleY - (c.entries[0].note.pitchMidi == 71 ? 0 : -4) * 4.5 * c.scale)
            << c.what;
    }
    // The bracket runs from the first slot's x to the third head's right end.
    const TupletGroup g = tupletGroups(row, {}, eighthTriplet(0, 71), std::nullopt).first();
    EXPECT_DOUBLE_EQ(g.members[0].x, 7);
    EXPECT_DOUBLE_EQ(g.members[2].xEnd, 7 + 2 * t * 60 + 5.5);
    const DisplayList items = tupletBracketItems({g}, kInk, 1);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[2].text, QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(items[2].at.x(), (7 + 7 + 2 * t * 60 + 5.5) / 2);
}

TEST(Tuplets, PartialAndRepeatedTriplets) {
    const RowGeometry row{.left = 0, .pxPerBeat = 60, .middleY = 60};
    // Members 0 and 2 only: slot 1 keeps its x and the height of member 0.
    const QList<ResolvedEntry> gap{tupletEntry(0, 0.5, 0, 64), tupletEntry(2 * t, 0.5, 2, 72)};
    const TupletGroup g = tupletGroups(row, {}, gap, std::nullopt).first();
    EXPECT_DOUBLE_EQ(g.members[1].x, row.headX(t));
    EXPECT_DOUBLE_EQ(g.members[1].y, g.members[0].y);
    // Two triplets give two brackets; a spelt step wins over the pitch's own.
    QList<ResolvedEntry> two = eighthTriplet(0, 64) + eighthTriplet(1, 64);
    const QList<TupletGroup> groups = tupletGroups(row, {{3, 4}}, two, std::nullopt);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_DOUBLE_EQ(groups[1].members[0].y, row.stepY(4));
    EXPECT_TRUE(groups[1].stemDown); // steps 4 and -4: on equal distance the earlier slot decides
    // A triplet of rests counts as stems down.
    const QList<ResolvedEntry> rests{tupletEntry(0, 0.5, 0, std::nullopt),
                                     tupletEntry(t, 0.5, 1, std::nullopt),
                                     tupletEntry(2 * t, 0.5, 2, std::nullopt)};
    EXPECT_TRUE(tupletGroups(row, {}, rests, std::nullopt).first().stemDown);
}

TEST(Tuplets, TheTripletBeingEntered) {
    const RowGeometry row{.left = 0, .pxPerBeat = 60, .middleY = 60};
    const TupletBuildUp buildUp{.startBeat = 1, .noteSpan = 0.5, .filledSlots = {0, 1}};
    const QList<ResolvedEntry> entries =
        QList<ResolvedEntry>{tupletEntry(1, 0.5, 0, 64), tupletEntry(1 + t, 0.5, 1, 64)};
    const QList<TupletGroup> groups = tupletGroups(row, {}, entries, buildUp);
    ASSERT_EQ(groups.size(), 1); // its notes get no second, written bracket
    EXPECT_TRUE(groups[0].buildUp);
    EXPECT_DOUBLE_EQ(groups[0].members[2].x, row.headX(1 + 2 * t));
    EXPECT_DOUBLE_EQ(groups[0].members[2].y, groups[0].members[1].y);
    const DisplayList items = tupletBracketItems(groups, kInk, 1);
    EXPECT_EQ(items[0].color, withAlpha(kInk, 0.55));
    EXPECT_EQ(items[2].color, withAlpha(kInk, 0.7));
    EXPECT_TRUE(tupletGroups(row, {}, {}, std::nullopt).isEmpty());
}

// A triplet has the places 0, 1 and 2: a note claiming another place belongs to no triplet, and a
// triplet missing places takes the nearest place it has (the bracket never reads past its notes).
TEST(Tuplets, PlacesATripletDoesNotHaveAreNoMembers) {
    const RowGeometry row{.left = 0, .pxPerBeat = 60, .middleY = 60, .modeB = true};
    struct Case {
        const char* what;
        QList<ResolvedEntry> entries;
        int groups;
    };
    const Case cases[] = {
        {"a place far past the group", {tupletEntry(0, 1, 100, 60)}, 0},
        {"the smallest place", {tupletEntry(0, 1, std::numeric_limits<int>::min(), 60)}, 0},
        {"the largest place", {tupletEntry(0, 1, std::numeric_limits<int>::max(), 60)}, 0},
        {"a negative place beside a real member",
         {tupletEntry(0, 0.5, 0, 64), tupletEntry(t, 0.5, -1, 72)},
         1},
        {"a far place beside the last member",
         {tupletEntry(2 * t, 0.5, 2, 64), tupletEntry(3 * t, 0.5, 3, 72)},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<TupletGroup> groups = tupletGroups(row, {}, c.entries, std::nullopt);
        ASSERT_EQ(groups.size(), c.groups);
        for (const TupletGroup& g : groups) {
            ASSERT_EQ(g.members.size(), 3);
            // Every slot stands at the height of the one real member.
            EXPECT_EQ(g.members[0].y, g.members[2].y);
        }
    }
}
