/*
 * Exercises the view flags on two levels. The controllers are driven directly, mostly from tables
 * whose rows give the steps, the state expected afterwards and the number of changed signals. The
 * scopes are then read as a view would read them: reading returns the current value and registers
 * the given callback for that view, and a change in the controller calls it again. ViewDependents
 * does this bookkeeping by itself in the last test, where its cost is bounded as well.
 */
#include "buses/view_flags.h"
#include "support/event_loop.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace cv;
using cv::test::runPosted;

TEST(PrintModeController, ToggleReturnsToTheLookUsedLast) {
    using V = PrintModeVariant;
    struct Case {
        const char* name;
        std::function<void(PrintModeController&)> steps;
        V variant;
        V last;
        int notifications;
    };
    // A fresh controller is off but remembers handwritten, which is where its first toggle goes.
    // Switching off never overwrites the remembered look: formal followed by two toggles runs
    // formal, off, formal, with three signals.
    const Case cases[] = {
        {"toggle twice from off", [](auto& c) { c.toggle(), c.toggle(); }, V::off, V::handwritten, 2},
        {"toggle once", [](auto& c) { c.toggle(); }, V::handwritten, V::handwritten, 1},
        {"formal then toggle twice", [](auto& c) { c.setVariant(V::formal), c.toggle(), c.toggle(); },
         V::formal, V::formal, 3},
        {"off keeps the last look", [](auto& c) { c.setVariant(V::formal), c.setVariant(V::off); }, V::off,
         V::formal, 2},
        {"setting the same look", [](auto& c) { c.setVariant(V::off), c.setVariant(V::off); }, V::off,
         V::handwritten, 0},
    };
    for (const Case& c : cases) {
        PrintModeController controller;
        QSignalSpy spy(&controller, &RequestBus::changed);
        c.steps(controller);
        EXPECT_EQ(controller.variant(), c.variant) << c.name;
        EXPECT_EQ(controller.lastVariant(), c.last) << c.name;
        EXPECT_EQ(spy.count(), c.notifications) << c.name;
    }
}

TEST(TupletBuildupController, TransitionsAndSlotBeats) {
    using Steps = std::function<void(TupletBuildupController&)>;
    struct Case {
        const char* name;
        // Runs before the spy is attached, so a row's count covers act alone.
        Steps setup; // not counted
        Steps act;
        std::set<int> filled;
        bool active;
        bool resumed;
        // The lowest free slot: 0 when nothing is filled, 1 for {0, 2}, and nullopt once all three
        // are taken.
        std::optional<int> next;
        int notifications;
    };
    const Steps none = [](auto&) {};
    // Bar 2, note value 1.0, start beat 1.0. Starting fills slot 0 by itself, which is why rows
    // built on this begin with {0}.
    const Steps started = [](auto& t) { t.start(2, 1.0, 1.0); };
    // Starting again signals even though it ends in the same state, whereas adding a filled slot,
    // or one outside 0 to 2, does not. The third slot ends the activity but keeps the filled set,
    // so an inactive controller is not necessarily an empty one.
    const Case cases[] = {
        {"start", none, started, {0}, true, false, 1, 1},
        {"start again", started, started, {0}, true, false, 1, 1},
        {"add slots", started, [](auto& t) { t.addAt(1), t.addAt(1); }, {0, 1}, true, false, 2, 1},
        {"third slot ends the triplet",
         started,
         [](auto& t) { t.addAt(2), t.addAt(1); },
         {0, 1, 2},
         false,
         false,
         std::nullopt,
         2},
        {"add to an empty controller", none, [](auto& t) { t.addAt(1); }, {}, false, false, 0, 0},
        {"add outside the triplet",
         started,
         [](auto& t) { t.addAt(3), t.addAt(-1); },
         {0},
         true,
         false,
         1,
         0},
        {"reset", started, [](auto& t) { t.reset(); }, {}, false, false, 0, 1},
        {"reset when empty", none, [](auto& t) { t.reset(); }, {}, false, false, 0, 0},
        {"resume",
         none,
         [](auto& t) {
             // Slots taken from existing notes may have a gap; the next one to fill is then the
             // gap, here slot 1, and resumed() tells this apart from a fresh start.
             t.resumeFromExisting(4, {0, 2}, 1.0, 1.0);
         },
         {0, 2},
         true,
         true,
         1,
         1},
        {"resume without slots when empty",
         none,
         [](auto& t) { t.resumeFromExisting(4, {}, 1.0, 1.0); },
         {},
         false,
         false,
         0,
         0},
        {"resume without slots resets",
         started,
         [](auto& t) { t.resumeFromExisting(4, {}, 0.0, 1.0); },
         {},
         false,
         false,
         0,
         1},
        {"start after resume",
         [](auto& t) { t.resumeFromExisting(4, {1}, 1.0, 1.0); },
         started,
         {0},
         true,
         false,
         1,
         1},
    };
    for (const Case& c : cases) {
        TupletBuildupController t;
        c.setup(t);
        QSignalSpy spy(&t, &RequestBus::changed);
        c.act(t);
        EXPECT_EQ(t.filledSlots(), c.filled) << c.name;
        EXPECT_EQ(t.isActive(), c.active) << c.name;
        EXPECT_EQ(t.resumed(), c.resumed) << c.name;
        EXPECT_EQ(t.nextSlot(), c.next) << c.name;
        EXPECT_EQ(spy.count(), c.notifications) << c.name;
        // An empty set must go with cleared position values, whether the controller was never
        // started, was reset or was resumed with no slots.
        if (c.filled.empty()) {
            EXPECT_EQ(t.barIdx(), std::nullopt) << c.name;
            EXPECT_EQ(t.noteValue(), 0.0) << c.name;
            EXPECT_EQ(t.startBeat(), 0.0) << c.name;
        }
    }
}

TEST(TupletBuildupController, SlotBeatsDivideTheNoteValueInThirdsOfTwo) {
    struct Case {
        double start;
        double value;
        double beats[3];
    };
    // Three slots share the time of two notes, so each step is two thirds of the note value. With
    // value 0.5 from beat 0 the step is 1/3, giving 0, 1/3 and 2/3.
    const Case cases[] = {
        {1.0, 1.0, {1.0, 1.0 + 2.0 / 3, 1.0 + 4.0 / 3}}, // 1.0, 1.6667, 2.3333
        {0.0, 0.5, {0.0, 1.0 / 3, 2.0 / 3}},
        {2.5, 2.0, {2.5, 2.5 + 4.0 / 3, 2.5 + 8.0 / 3}},
    };
    for (const Case& c : cases) {
        TupletBuildupController t;
        t.start(0, c.value, c.start);
        for (int slot = 0; slot < 3; ++slot)
            EXPECT_NEAR(t.slotBeat(slot), c.beats[slot], 1e-12);
    }
    TupletBuildupController resumed;
    // Only the middle slot exists, so the next one is slot 0 and its beat is the start beat
    // itself.
    resumed.resumeFromExisting(1, {1}, 1.0, 1.0);
    EXPECT_NEAR(resumed.slotBeat(*resumed.nextSlot()), 1.0, 1e-12);
    EXPECT_EQ(resumed.barIdx(), 1);
}

TEST(ChordNotesModeAndDiatonicPeek, NotifyOnlyOnChange) {
    ChordNotesMode mode;
    QSignalSpy spy(&mode, &RequestBus::changed);
    // toggle() returns the value after the switch. The two toggles account for both signals, since
    // setValue(false) then meets a mode that is already false.
    EXPECT_TRUE(mode.toggle());
    EXPECT_FALSE(mode.toggle());
    mode.setValue(false);
    EXPECT_EQ(spy.count(), 2);

    DiatonicPeek peek;
    QSignalSpy peekSpy(&peek, &RequestBus::changed);
    peek.setValue(true);
    peek.setValue(true);
    EXPECT_TRUE(peek.value());
    EXPECT_EQ(peekSpy.count(), 1);
}

TEST(Scopes, ViewsReadingAScopeAreRebuiltWhenItsNotifierChanges) {
    PrintModeController printMode;
    PrintModeScope printScope(printMode);
    ChordNotesMode chordNotes;
    ChordNotesModeScope chordScope(chordNotes);
    DiatonicPeek peek;
    DiatonicPeekScope peekScope(peek);

    auto view = std::make_unique<QObject>();
    std::vector<PrintModeVariant> looks;
    std::vector<bool> chordValues, peekValues;
    // The callback hands itself to the scope, so each rebuild reads the value and registers again.
    // It is captured by reference and therefore has to be a named std::function that outlives the
    // changes made below.
    std::function<void()> buildPrint = [&] {
        looks.push_back(PrintModeScope::variantOf(&printScope, view.get(), buildPrint));
    };
    std::function<void()> buildChord = [&] {
        chordValues.push_back(ChordNotesModeScope::of(&chordScope, view.get(), buildChord));
    };
    std::function<void()> buildPeek = [&] {
        peekValues.push_back(DiatonicPeekScope::of(&peekScope, view.get(), buildPeek));
    };
    buildPrint();
    buildChord();
    buildPeek();

    printMode.toggle();
    printMode.setVariant(PrintModeVariant::handwritten); // unchanged: no rebuild
    chordNotes.toggle();
    peek.setValue(true);
    EXPECT_EQ(looks, (std::vector{PrintModeVariant::off, PrintModeVariant::handwritten}));
    EXPECT_EQ(chordValues, (std::vector{false, true}));
    EXPECT_EQ(peekValues, (std::vector{false, true}));
    // of() reduces the look to whether print mode is on, and handwritten counts as on.
    EXPECT_TRUE(PrintModeScope::of(&printScope, view.get(), buildPrint));

    // The view's end must drop its registration. The toggle that follows goes to off and would
    // otherwise add a third look, read for a view that no longer exists.
    view.reset();
    printMode.toggle();
    EXPECT_EQ(looks.size(), 2u) << "a destroyed view is not rebuilt";
    EXPECT_EQ(printScope.dependentCount(), 0);
}

TEST(Scopes, WithoutAScopeViewsReadTheDefaults) {
    QObject view;
    // Passed as the rebuild callback, it fails the test if a read without a scope ever calls it.
    auto never = [] { ADD_FAILURE() << "nothing to depend on"; };
    EXPECT_EQ(PrintModeScope::variantOf(nullptr, &view, never), PrintModeVariant::off);
    EXPECT_FALSE(PrintModeScope::of(nullptr, &view, never));
    EXPECT_FALSE(ChordNotesModeScope::of(nullptr, &view, never));
    EXPECT_FALSE(DiatonicPeekScope::of(nullptr, &view, never));
}

TEST(Scopes, TupletScopeHandsTheControllerAndRebuildsOnItsChanges) {
    TupletBuildupController tuplet;
    TupletBuildupScope scope(tuplet);
    QObject view;
    int builds = 0;
    std::function<void()> build = [&] {
        ++builds;
        // Addresses are compared because views must get the shared controller itself; a copy would
        // miss later changes.
        EXPECT_EQ(&scope.of(&view, build), &tuplet);
    };
    build();
    tuplet.start(0, 1.0, 0.0);
    // start() has already filled slot 0, so only the first build and the one caused by start() are
    // counted.
    tuplet.addAt(0); // no change
    EXPECT_EQ(builds, 2);
}

TEST(SplashDoneScope, AwaitersGoOnOnlyAfterTheSplashAndWithoutAScopeInTheNextTurn) {
    bool withoutScope = false;
    SplashDoneScope::of(nullptr).then([&](Done) { withoutScope = true; });
    EXPECT_FALSE(withoutScope) << "never within the call";
    runPosted();
    EXPECT_TRUE(withoutScope);

    AsyncCompleter<Done> splash;
    SplashDoneScope scope(splash.result());
    bool afterSplash = false;
    SplashDoneScope::of(&scope).then([&](Done) { afterSplash = true; });
    // Running the posted work before completion shows that the waiter depends on the splash and
    // not merely on a turn of the loop.
    runPosted();
    EXPECT_FALSE(afterSplash);
    splash.complete(Done{});
    runPosted();
    EXPECT_TRUE(afterSplash);
}

// Every bar of a page reads the tab's scopes: adding a dependent must not walk the ones added
// before it, while views come, read again and go.
TEST(ViewDependents, AddingViewsCostsWorkInProportionToTheirNumber) {
    // Both sizes face the same limit per add. If each add walked the earlier dependents, its cost
    // would grow with n and the larger run would go far past the limit.
    for (const int n : {1000, 20000}) {
        ViewDependents dependents;
        std::vector<std::unique_ptr<QObject>> views;
        std::vector<int> rebuilt;
        std::size_t adds = 0;
        for (int i = 0; i < n; ++i) {
            views.push_back(std::make_unique<QObject>());
            // Each view reads twice with an equivalent callback; the second read must not lead to
            // a second rebuild.
            for (int read = 0; read < 2; ++read, ++adds)
                dependents.add(views.back().get(), [&rebuilt, i] { rebuilt.push_back(i); });
            // At i = 2 view 1 goes, at i = 5 view 4, and so on, so registrations disappear while
            // others are still being added.
            if (i % 3 == 2) views[std::size_t(i - 1)].reset();
        }
        // There are two adds per view, so 20000 views may cost at most 120000 units of work.
        EXPECT_LE(dependents.work(), 3 * adds) << n << " views";
        // One view in three is gone, rounded down: 667 remain of 1000 and 13334 of 20000.
        ASSERT_EQ(dependents.count(), n - n / 3);

        dependents.rebuildAll();
        std::vector<int> expected;
        // Views with remainder 1 were destroyed by their successor. With n = 20000 the last index,
        // 19999, has that remainder but no successor, so it survives and needs the extra
        // condition.
        for (int i = 0; i < n; ++i)
            if (i % 3 != 1 || i == n - 1) expected.push_back(i);
        EXPECT_EQ(rebuilt, expected) << "once each, in the order of first reading, the destroyed left out";
    }
}
