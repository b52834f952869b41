// The selection reaches only the chord blocks whose answer changes; the key and chord-text-box scopes
// answer defaults without a scope.

#include "support/gui_app.h"

#include "page/selection_model.h"

#include <gtest/gtest.h>
#include <map>

namespace cv {
namespace {

// Readers of the model, one per (bar, chord), counting their rebuilds.
struct Readers {
    SelectionModel& model;
    std::map<std::pair<int, int>, std::unique_ptr<QObject>> views;
    std::map<std::pair<int, int>, int> rebuilds;

    void read(int bar, int chord) {
        auto& v = views[{bar, chord}];
        if (!v) v = std::make_unique<QObject>();
        SelectionModel::isSelected(&model, v.get(), bar, chord, [this, bar, chord] {
            ++rebuilds[{bar, chord}];
            read(bar, chord); // a rebuilt view reads again
        });
    }
    QList<std::pair<int, int>> rebuilt() {
        QList<std::pair<int, int>> r;
        for (auto& [k, n] : rebuilds) {
            if (n > 0) r << k;
        }
        rebuilds.clear();
        return r;
    }
};

SelectionState chords(QList<ChordRef> refs, QList<int> bars = {}, std::optional<ChordRef> anchor = {}) {
    return SelectionState{std::move(refs), std::move(bars), anchor};
}

TEST(SelectionModel, OnlyTheChordsWhoseAnswerChangesAreRebuilt) {
    SelectionModel model;
    Readers readers{model};
    for (int bar : {3, 5}) {
        for (int chord : {0, 1, 2})
            readers.read(bar, chord);
    }
    model.setState(chords({{3, 1}}));
    EXPECT_EQ(readers.rebuilt(), (QList<std::pair<int, int>>{{3, 1}}));

    model.setState(chords({{3, 2}}));
    EXPECT_EQ(readers.rebuilt(), (QList<std::pair<int, int>>{{3, 1}, {3, 2}}));

    // A whole bar reaches every chord of it.
    model.setState(chords({{3, 2}}, {5}));
    EXPECT_EQ(readers.rebuilt(), (QList<std::pair<int, int>>{{5, 0}, {5, 1}, {5, 2}}));
    EXPECT_TRUE(isChordSelected(model.state(), 5, 7));

    // The same sets in another order: nobody.
    model.setState(chords({{3, 2}}, {5}));
    model.setState(SelectionState{{{3, 2}}, {5}, std::nullopt});
    EXPECT_TRUE(readers.rebuilt().isEmpty());

    // Only the anchor changes: the state is new, no answer changed.
    model.setState(chords({{3, 2}}, {5}, ChordRef{3, 2}));
    EXPECT_EQ(model.state().anchor, (ChordRef{3, 2}));
    EXPECT_TRUE(readers.rebuilt().isEmpty());

    // A chord selected through its bar and by itself keeps its answer when the bar goes.
    model.setState(chords({{3, 2}, {5, 1}}, {5}, ChordRef{3, 2}));
    EXPECT_TRUE(readers.rebuilt().isEmpty());
    model.setState(chords({{3, 2}, {5, 1}}, {}, ChordRef{3, 2}));
    EXPECT_EQ(readers.rebuilt(), (QList<std::pair<int, int>>{{5, 0}, {5, 1}, {5, 2}}));
}

TEST(SelectionModel, AspectsAndEquality) {
    const SelectionState a = chords({{1, 0}, {2, 1}}, {4, 6}, ChordRef{1, 0});
    const SelectionState b = chords({{2, 1}, {1, 0}}, {6, 4}, ChordRef{1, 0});
    EXPECT_TRUE(sameSelection(a, b));
    EXPECT_EQ(selectionHash(a), selectionHash(b));
    EXPECT_FALSE(sameSelection(a, chords({{2, 1}, {1, 0}}, {6, 4})));

    const SelectionState c = chords({{2, 1}, {4, 0}, {3, 3}}, {6});
    // (1,0) is deselected; (4,0) was selected through bar 4 and still is by itself; (3,3) is new.
    EXPECT_EQ(changedChordAspects(a, c), (QSet<ChordRef>{{1, 0}, {3, 3}}));
    EXPECT_EQ(changedBarAspects(a, c), (QSet<int>{4}));
}

TEST(SelectionModel, ReadersWithoutModelsOrScopesGetTheDefaults) {
    QObject view;
    EXPECT_FALSE(SelectionModel::isSelected(nullptr, &view, 0, 0, [] {}));
    EXPECT_EQ(KeySigScope::of(nullptr, &view, [] {}), StaffKeySig{});
    EXPECT_FALSE(CtBoxScope::hasBoxFor(nullptr, 0, ChordBar{}));
}

TEST(KeySigScope, ReadersAreRebuiltWhenKeyOrClefChange) {
    KeySigScope scope(StaffKeySig{.clefStepOffset = 12, .flats = 2});
    QObject view;
    int rebuilds = 0;
    EXPECT_EQ(KeySigScope::of(&scope, &view, [&] { ++rebuilds; }).clefStepOffset, 12);
    scope.setValue(StaffKeySig{.clefStepOffset = 12, .flats = 2});
    EXPECT_EQ(rebuilds, 0);
    scope.setValue(StaffKeySig{.flats = 2}); // the song goes to the treble clef
    EXPECT_EQ(rebuilds, 1);
    {
        QObject gone;
        KeySigScope::of(&scope, &gone, [&] { rebuilds += 100; });
    }
    scope.setValue(StaffKeySig{.sharps = 1});
    EXPECT_EQ(rebuilds, 2);
}

TEST(CtBoxScope, AsksThePredicateEveryTime) {
    int songVersion = 0;
    const CtBoxScope scope(
        [&](int bar, const ChordBar& c) { return songVersion > 0 && bar == 2 && c.chord == "C"; });
    const ChordBar c{.lengthBeats = 4, .chord = QStringLiteral("C")};
    EXPECT_FALSE(CtBoxScope::hasBoxFor(&scope, 2, c));
    songVersion = 1;
    EXPECT_TRUE(CtBoxScope::hasBoxFor(&scope, 2, c));
    EXPECT_FALSE(CtBoxScope::hasBoxFor(&scope, 1, c));
}

} // namespace
} // namespace cv
