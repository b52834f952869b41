// Bar references after an insertion or deletion: each moves with its bar, references to deleted
// bars go, and lists keep their order without doubles.
#include "sheet/edit/bar_renumbering.h"

#include "sheet/edit/selection.h"
#include "sheet/edit/structure_ops.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {

// The maps the structure operations hand out: two bars inserted at 4, and bars 4..6 deleted.
const BarIndexMap insertTwoAt4 = [](int bar) -> std::optional<int> { return barAfterInsert(bar, 4, 2); };
// Both ends count: bars 4, 5 and 6 go, and bar 7 closes up by three to become 4. A deleted bar
// maps to nullopt.
const BarIndexMap delete4To6 = [](int bar) { return barAfterDelete(bar, 4, 6); };

// A reference type local to this test: renumberedRef has to work on a type it cannot know, going
// by its bar member. The defaulted equality compares beat and step too, so a result that lost
// either of them would not match.
struct Cursor {
    int bar = 0;
    double beat = 0;
    int step = 0;
    friend bool operator==(const Cursor&, const Cursor&) = default;
};

} // namespace

TEST(BarRenumbering, SingleIndicesFollowTheirBarOrGo) {
    struct Row {
        const char* name;
        BarIndexMap map;
        std::optional<int> bar;
        std::optional<int> expected;
    };
    const QList<Row> rows{
        {"before the insertion", insertTwoAt4, 3, 3},
        {"at the insertion", insertTwoAt4, 4, 6},
        {"after the insertion", insertTwoAt4, 9, 11},
        {"none stays none", insertTwoAt4, std::nullopt, std::nullopt},
        {"before the deletion", delete4To6, 3, 3},
        {"first deleted", delete4To6, 4, std::nullopt},
        {"last deleted", delete4To6, 6, std::nullopt},
        {"after the deletion", delete4To6, 7, 4},
        {"far after the deletion", delete4To6, 11, 8},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(renumberedBar(r.bar, r.map), r.expected) << r.name;
        // The same table serves the variant that writes "none" as -1. value_or converts both the
        // input and the expectation, so deleted bar 4 has to come back as -1, and an input of -1
        // has to stay -1.
        EXPECT_EQ(renumberedBarOrNone(r.bar.value_or(-1), r.map), r.expected.value_or(-1)) << r.name;
    }
}

TEST(BarRenumbering, ListsAndSetsDropGoneBarsAndKeepTheirOrder) {
    struct Row {
        const char* name;
        BarIndexMap map;
        QList<int> bars;
        QList<int> expected;
    };
    // In the second row 5 and 6 go, 8 becomes 5, 3 stays and 7 becomes 4. The result {5, 3, 4}
    // keeps the order of the list and is not sorted.
    const QList<Row> rows{
        {"insertion in the middle of a selection", insertTwoAt4, {5, 2, 4, 3}, {7, 2, 6, 3}},
        {"deletion inside and around", delete4To6, {8, 5, 3, 6, 7}, {5, 3, 4}},
        {"everything deleted", delete4To6, {4, 5, 6}, {}},
        // A map that folds two bars onto one keeps the bar once.
        {"folded bars once", [](int) -> std::optional<int> { return 0; }, {3, 9}, {0}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(renumberedBars(r.bars, r.map), r.expected) << r.name;
        // A set has no order, so the expected list is turned into a set before comparing.
        const QSet<int> set(r.bars.begin(), r.bars.end());
        EXPECT_EQ(renumberedBars(set, r.map), QSet<int>(r.expected.begin(), r.expected.end())) << r.name;
    }
}

TEST(BarRenumbering, ReferencesMoveWithTheirBarAndKeepTheRestOfThemselves) {
    EXPECT_EQ(renumberedRef(std::optional(Cursor{5, 2.5, -3}), insertTwoAt4), (Cursor{7, 2.5, -3}));
    EXPECT_EQ(renumberedRef(std::optional(Cursor{5, 2.5, -3}), delete4To6), std::nullopt);
    EXPECT_EQ(renumberedRef(std::optional(Cursor{8, 1, 2}), delete4To6), (Cursor{5, 1, 2}));
    EXPECT_EQ(renumberedRef(std::optional<Cursor>(), insertTwoAt4), std::nullopt);
    const QList<ChordRef> chords{{3, 1}, {5, 0}, {9, 2}};
    EXPECT_EQ(renumberedRefs(chords, insertTwoAt4), (QList<ChordRef>{{3, 1}, {7, 0}, {11, 2}}));
    EXPECT_EQ(renumberedRefs(chords, delete4To6), (QList<ChordRef>{{3, 1}, {6, 2}}));
}

TEST(BarRenumbering, TheSelectionFollowsEveryBarItNames) {
    Selection s;
    s.chords = {{5, 1}, {8, 0}};
    s.anchor = ChordRef{8, 0};
    s.bars = {5, 8};
    s.repeatBars = {4, 9};
    s.barline = 7;
    s.section = 5;
    s.marker = MarkerRef{9, MarkerKind::coda};
    s.note = NoteRef{7, 3};
    // Deleting 4 to 6 removes chord {5, 1} and section 5, while bar 8 becomes 5, 9 becomes 6 and 7
    // becomes 4. The slot, the marker kind and the second value of the note reference are carried
    // over unchanged.
    s.renumber(delete4To6);
    EXPECT_EQ(s.chords, (QList<ChordRef>{{5, 0}}));
    EXPECT_EQ(s.anchor, (ChordRef{5, 0}));
    EXPECT_EQ(s.bars, QList<int>{5});
    EXPECT_EQ(s.repeatBars, QList<int>{6});
    EXPECT_EQ(s.barline, 4);
    EXPECT_EQ(s.section, std::nullopt);
    EXPECT_EQ(s.marker, (MarkerRef{6, MarkerKind::coda}));
    EXPECT_EQ(s.note, (NoteRef{4, 3}));
}
