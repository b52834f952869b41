// Bar keys decide which bar items a line rebuilds; bar callbacks reach the page with the bar's index
// as it is when they run.

#include "slot_line_host.h"
#include "support/gui_app.h"

#include "buses/frame_scheduler.h"
#include "page/bar_memo.h"
#include "page/bar_view.h"

#include <QGraphicsRectItem>
#include <gtest/gtest.h>

namespace cv {
namespace {

// Two calls with the same bar give equal keys whose lists and continuation are built separately,
// so equality has to come from content. The continuation is filled in so that a test can clear it
// and see a change.
BarKey baseKey(const BarPtr& bar) {
    BarKey k;
    k.bar = bar;
    k.lengthInBeats = 4;
    k.beatUnit = 1;
    k.globalIndex = 3;
    k.voicings = {{60, 64, 67}};
    VoicedContinuation c;
    // Starting on beat 2 with a length of 4, the chord has 2 beats left over after a bar of four;
    // these are the covered beats. It comes from bar 2, just before the key's index 3.
    c.chord = ChordBar{.startBeat = 2, .lengthBeats = 4, .chord = QStringLiteral("F7")};
    c.coveredBeats = 2;
    c.sourceBar = 2;
    c.voicing = QList<int>{53, 57, 60, 63};
    k.incomingContinuation = c;
    return k;
}

struct FieldChange {
    // Printed when a comparison fails, as the change itself is a function without a readable name.
    const char* field;
    std::function<void(BarKey&)> change;
};

// Takes one base key, alters a single field at a time and expects the result to be unequal. A
// field left out of the comparison would let a memo keep an item that no longer fits its key.
TEST(BarKey, EveryFieldChangesTheKey) {
    // Static, so that the lambda below can use it without a capture. Only its address matters: the
    // key holds a pointer to the notifier.
    static LiveResizeNotifier otherNotifier;
    const BarPtr bar = Bar::make();
    const std::vector<FieldChange> changes = {
        {"bar", [](BarKey& k) { k.bar = Bar::make(); }},
        {"lengthInBeats", [](BarKey& k) { k.lengthInBeats = 3; }},
        {"beatUnit", [](BarKey& k) { k.beatUnit = 1.5; }},
        {"timeSig",
         [](BarKey& k) {
             k.timeSig = TimeSig{4, 3};
         }},
        {"hidden", [](BarKey& k) { k.hidden = true; }},
        {"multiRestSpan", [](BarKey& k) { k.multiRestSpan = 4; }},
        {"previousHidden", [](BarKey& k) { k.previousHidden = true; }},
        {"globalIndex", [](BarKey& k) { k.globalIndex = 4; }},
        {"isLastInLine", [](BarKey& k) { k.isLastInLine = true; }},
        {"isFirstInLine", [](BarKey& k) { k.isFirstInLine = true; }},
        {"followsPrintHeader", [](BarKey& k) { k.followsPrintHeader = true; }},
        {"lineInModeB", [](BarKey& k) { k.lineInModeB = true; }},
        {"autoChordNotesMode", [](BarKey& k) { k.autoChordNotesMode = AutoChordNotesMode::triad; }},
        {"voicings",
         [](BarKey& k) {
             k.voicings = {{60, 63, 67}};
         }},
        {"startBarline", [](BarKey& k) { k.startBarline = Barline::repeatStart; }},
        {"nextStartsSection", [](BarKey& k) { k.nextStartsSection = true; }},
        {"sectionAtLineHead", [](BarKey& k) { k.sectionAtLineHead = true; }},
        {"visibleNumber", [](BarKey& k) { k.visibleNumber = 7; }},
        {"endBarlineSelected", [](BarKey& k) { k.endBarlineSelected = true; }},
        {"startRepeatSelected", [](BarKey& k) { k.startRepeatSelected = true; }},
        {"nextFirstNote", [](BarKey& k) { k.nextFirstNote = Note{.lengthBeats = 1, .pitchMidi = 60}; }},
        {"cutMode", [](BarKey& k) { k.cutMode = true; }},
        {"incomingContinuation", [](BarKey& k) { k.incomingContinuation.reset(); }},
        {"trailingPreExtensionBeats", [](BarKey& k) { k.trailingPreExtensionBeats = 0.5; }},
        {"trailingPreExtensionChord",
         [](BarKey& k) {
             k.trailingPreExtensionChord = ChordBar{.lengthBeats = 4, .chord = QStringLiteral("G")};
         }},
        {"chartPreExtensionChord",
         [](BarKey& k) {
             k.chartPreExtensionChord = ChordBar{.lengthBeats = 4, .chord = QStringLiteral("G")};
         }},
        {"liveResize", [](BarKey& k) { k.liveResize = &otherNotifier; }},
        {"hasClipboard", [](BarKey& k) { k.hasClipboard = true; }},
        {"canAddNote", [](BarKey& k) { k.canAddNote = false; }},
        {"canTapNote", [](BarKey& k) { k.canTapNote = true; }},
    };
    ASSERT_EQ(changes.size(), 30u); // one per field of the key
    const BarKey base = baseKey(bar);
    // Without a change the keys have to be equal, or the inequalities below would prove nothing.
    ASSERT_TRUE(base == baseKey(bar));
    for (const auto& c : changes) {
        // Starts from a new key each time, so that changes do not add up and hide a field that is
        // not compared.
        BarKey changed = baseKey(bar);
        c.change(changed);
        EXPECT_FALSE(changed == base) << c.field;
        // Asked both ways round, since equality has to be symmetric.
        EXPECT_FALSE(base == changed) << c.field;
    }
}

// Equal keys must hash alike, while unequal ones may collide. The hash leaves the voicings and the
// continuation out, so keys that differ only there share a hash and are told apart by comparison.
TEST(BarKey, DeepFieldsCompareByContentAndShareTheHash) {
    const BarPtr bar = Bar::make();
    BarKey a = baseKey(bar);
    BarKey b = baseKey(bar);
    b.voicings = QList<QList<int>>{QList<int>{60, 64, 67}}; // a new list holding the same voicing
    EXPECT_TRUE(a == b);
    EXPECT_EQ(qHash(a), qHash(b));

    // Differing only in a deep field: unequal, but the same hash.
    b.voicings = {{60, 64, 68}};
    EXPECT_FALSE(a == b);
    EXPECT_EQ(qHash(a), qHash(b));

    // Back to the base key, so that the continuation is the only difference left.
    b = baseKey(bar);
    b.incomingContinuation->selected = true; // its source chord became selected
    EXPECT_FALSE(a == b);
    EXPECT_EQ(qHash(a), qHash(b));

    // Two absent continuations count as equal.
    a.incomingContinuation.reset();
    b.incomingContinuation.reset();
    EXPECT_TRUE(a == b);

    b.globalIndex = 9; // a plain field: the hash sees it
    EXPECT_NE(qHash(a), qHash(b));
}

TEST(BarKey, ContinuationsCompareEveryField) {
    VoicedContinuation c;
    c.chord = ChordBar{.lengthBeats = 8, .chord = QStringLiteral("C")};
    c.coveredBeats = 4;
    const std::vector<std::function<void(VoicedContinuation&)>> changes = {
        [](VoicedContinuation& v) { v.chord.chord = QStringLiteral("D"); },
        [](VoicedContinuation& v) { v.coveredBeats = 3; },
        [](VoicedContinuation& v) { v.endsInBar = true; },
        [](VoicedContinuation& v) { v.selected = true; },
        [](VoicedContinuation& v) { v.sourceBar = 1; },
        [](VoicedContinuation& v) { v.sourceSlot = 1; },
        [](VoicedContinuation& v) { v.voicing = QList<int>{48}; },
    };
    // The cases without a change come first: a continuation equals itself, none equals none, and
    // one against none differs.
    EXPECT_TRUE(sameContinuation(c, c));
    EXPECT_TRUE(sameContinuation(std::nullopt, std::nullopt));
    EXPECT_FALSE(sameContinuation(c, std::nullopt));
    for (std::size_t i = 0; i < changes.size(); ++i) {
        VoicedContinuation d = c;
        changes[i](d);
        // The number printed on failure is the position in the list above.
        EXPECT_FALSE(sameContinuation(c, d)) << i;
    }
}

// Records what reaches the page.
struct PageLog : LineHost {
    QStringList calls;
    // Turned off by tests that check the exact list of calls and do not care about layout reports.
    bool logAnchors = true;
    // Writes down the index alone; the new bar's content is dropped.
    void updateBar(int bar, BarPtr) override { calls << QStringLiteral("update %1").arg(bar); }
    void registerBar(int bar, QObject*) override { calls << QStringLiteral("register %1").arg(bar); }
    void unregisterBar(int bar, QObject*) override { calls << QStringLiteral("unregister %1").arg(bar); }
    void chordTab(int bar, int chord, bool back) override {
        calls << QStringLiteral("tab %1 %2 %3").arg(bar).arg(chord).arg(back);
    }
    void selectionRequest(int bar, int chord, SelectionMode m) override {
        calls << QStringLiteral("select %1 %2 %3").arg(bar).arg(chord).arg(enumName(m));
    }
    void chordResizeCrossBar(int bar, int chord, double len) override {
        calls << QStringLiteral("crossbar %1 %2 %3").arg(bar).arg(chord).arg(len);
    }
    void beatAnchors(int bar, const QList<BeatAnchor>& a) override {
        if (logAnchors) calls << QStringLiteral("anchors %1 %2").arg(bar).arg(a.size());
    }
    void addManualNote(int bar, const Note&) override { calls << QStringLiteral("add %1").arg(bar); }
    void noteTap(int bar, int note) override { calls << QStringLiteral("tap %1 %2").arg(bar).arg(note); }
    void noteDoubleTap(int bar, int note) override {
        calls << QStringLiteral("double %1 %2").arg(bar).arg(note);
    }
};

// A line whose geometry answers every chord length.
struct MeasuredLink : BarLineLink {
    std::optional<double> crossBarLengthForX(int bar, int chord, double x) const override {
        // Gives every argument its own digits, so a mixed-up one shows in the result: bar 7, chord
        // 1 and x 500 give 700 + 1 + 0.5 = 701.5.
        return bar * 100 + chord + x / 1000;
    }
};

// The callbacks hold a link and a place in the line, and work out the bar as first index plus
// place on each call. Changing the link therefore redirects callbacks that were handed out
// earlier, with no need to build them again.
TEST(BarCallbacks, AddressTheGlobalBarAtTheMomentOfTheCall) {
    auto log = std::make_shared<PageLog>();
    auto link = std::make_shared<MeasuredLink>();
    link->firstBarIndex = 4;
    link->host = log;
    const LineBarCallbacks cb(link, 1);

    // First index 4 plus place 1.
    EXPECT_EQ(cb.bar(), 5);
    cb.chordTab(0, false);
    link->firstBarIndex = 6; // two bars inserted before the line
    EXPECT_EQ(cb.bar(), 7);
    cb.chordTab(2, true);
    cb.selectionRequest(1, SelectionMode::extend);
    // The At variants take a finished bar index and do not add the line's first index: 7 + 1
    // arrives as 8.
    cb.selectionRequestAt(cb.bar() + 1, 0, SelectionMode::single);
    cb.selectionRequestAt(2, 1, SelectionMode::single); // absolute indices stay as given
    cb.chordResizeCrossBarAt(5, 0, 2.5);
    cb.chordResizeCrossBar(1, 6.0);
    cb.beatAnchorsAt(11, QList<BeatAnchor>{{0, 4}, {4, 200}}); // the caller names the bar
    EXPECT_EQ(cb.crossBarLengthForX(1, 500), 701.5);
    EXPECT_EQ(log->calls,
              QStringList({"tab 5 0 0", "tab 7 2 1", "select 7 1 extend", "select 8 0 single",
                           "select 2 1 single", "crossbar 5 0 2.5", "crossbar 7 1 6", "anchors 11 2"}));

    // A newer host reaches the old callbacks object.
    auto newer = std::make_shared<PageLog>();
    // Callbacks look the host up through the link at the time of the call, so swapping it here is
    // enough.
    link->host = newer;
    cb.chordTab(0, false);
    EXPECT_EQ(newer->calls, QStringList({"tab 7 0 0"}));

    // A line whose host is gone reaches no page and does nothing.
    newer.reset();
    EXPECT_FALSE(cb.reachesPage());
    EXPECT_FALSE(cb.canAddNote());
    EXPECT_FALSE(cb.canTapNote());
    cb.chordTab(0, false);
    cb.clearSelection();
    // Still the eight calls from before the swap: neither the newer host's call nor those made
    // without a host fell back to the old one.
    EXPECT_EQ(log->calls.size(), 8);

    // A line that is not laid out answers no length; callbacks of no line reach nothing at all.
    EXPECT_EQ(LineBarCallbacks(std::make_shared<BarLineLink>(), 0).crossBarLengthForX(0, 0), std::nullopt);
    const LineBarCallbacks none;
    EXPECT_FALSE(none.reachesPage());
    EXPECT_EQ(none.crossBarLengthForX(0, 0), std::nullopt);
    // There is no link at all here; the call has to return without touching one.
    none.updateBar(Bar::make());
}

// Goes through the four combinations of the two permissions, first on the gated callbacks and then
// on a built view. The permissions come from the key, so a change to them makes a different key
// and reaches the item that way.
TEST(BarCallbacks, TheItemGetsNoteAddingAndTappingOnlyWhenTheKeyAllowsIt) {
    auto log = std::make_shared<PageLog>();
    auto link = std::make_shared<BarLineLink>();
    link->host = log;
    const LineBarCallbacks cb(link, 0);
    BarKey key = baseKey(Bar::make());
    for (bool canAdd : {false, true}) {
        for (bool canTap : {false, true}) {
            SCOPED_TRACE(QStringLiteral("add %1 tap %2").arg(canAdd).arg(canTap).toStdString());
            key.canAddNote = canAdd;
            key.canTapNote = canTap;
            log->calls.clear();
            // Returns a narrowed copy; cb itself stays open and is gated anew in the next round.
            const LineBarCallbacks gated = cb.gatedBy(key);
            EXPECT_EQ(gated.canAddNote(), canAdd);
            EXPECT_EQ(gated.canTapNote(), canTap);
            EXPECT_TRUE(gated.reachesPage()) << "the other handlers stay open";
            gated.addManualNote(Note{});
            gated.noteTap(1);
            gated.noteDoubleTap(2);
            QStringList expected;
            if (canAdd) expected << QStringLiteral("add 0");
            if (canTap) expected << QStringLiteral("tap 0 1");
            // Double taps are not gated and arrive in all four rounds. The bar is 0 although the
            // key says 3, because the callbacks take their index from link and place, not from the
            // key.
            expected << QStringLiteral("double 0 2");
            EXPECT_EQ(log->calls, expected);
            // Gets the ungated callbacks on purpose: building the view has to apply the key's
            // permissions by itself.
            std::unique_ptr<BarView> view(buildBarView(key, {}, cb, {}));
            EXPECT_EQ(view->callbacks().canAddNote(), canAdd);
            EXPECT_EQ(view->callbacks().canTapNote(), canTap);
        }
    }
}

// Four bars of one line, keyed as a line view keys them.
struct Line {
    QList<BarPtr> bars;
    std::shared_ptr<BarLineLink> link = std::make_shared<BarLineLink>();
    // One memo for each place in the line. The item belongs to the place, so a bar put there later
    // is shown by the same item.
    std::vector<BarMemo> memos = std::vector<BarMemo>(4);
    std::vector<LineBarCallbacks> callbacks;
    QGraphicsRectItem item;
    LiveResizeNotifier liveResize;

    Line() {
        for (int i = 0; i < 4; ++i) {
            bars << Bar::make({.chordBars = {ChordBar{.lengthBeats = 4, .chord = QStringLiteral("C")}}});
            // Made once and kept; only the place is fixed, as the first index is read from the
            // shared link.
            callbacks.push_back(LineBarCallbacks(link, i));
        }
    }
    // Reads the bars and the first index afresh, so a test edits either one and calls show again
    // to get the keys a line would have after that change.
    BarKey keyAt(int i) const {
        BarKey k;
        k.bar = bars[i];
        k.globalIndex = link->firstBarIndex + i;
        k.isFirstInLine = i == 0;
        k.isLastInLine = i == 3;
        // The key wants a pointer that is not const, while this method is const.
        k.liveResize = const_cast<LiveResizeNotifier*>(&liveResize);
        return k;
    }
    QList<BarView*> show(const SheetScopes& scopes = {}) {
        QList<BarView*> views;
        for (int i = 0; i < 4; ++i)
            views << memos[i].show(keyAt(i), {}, callbacks[i], scopes, &item);
        return views;
    }
};

// The build count tells a rebuilt item from a kept one, as the pointers stay the same in both
// cases.
TEST(BarMemo, AnEditedBarIsRebuiltAndTheOthersKeepTheirItems) {
    Line line;
    const QList<BarView*> before = line.show();
    QList<int> builds;
    for (auto* v : before)
        builds << v->buildCount();

    // Bars are replaced, not altered: the copy is a new object, so the key at place 2 changes and
    // the other three stay equal.
    line.bars[2] = line.bars[2]->copyWith(
        {.chordBars = QList<ChordBar>{ChordBar{.lengthBeats = 4, .chord = QStringLiteral("D7")}}});
    const QList<BarView*> after = line.show();
    EXPECT_EQ(after, before); // same places keep their items
    int rebuilt = 0;
    for (int i = 0; i < 4; ++i) {
        if (after[i]->buildCount() != builds[i]) ++rebuilt;
    }
    // The count shows that just one item was rebuilt, the next line that it was the one at place
    // 2.
    EXPECT_EQ(rebuilt, 1);
    EXPECT_GT(after[2]->buildCount(), builds[2]);
    EXPECT_EQ(after[2]->key().bar, line.bars[2]);

    // Showing the same keys again rebuilds nothing.
    for (auto* v : after)
        builds[after.indexOf(v)] = v->buildCount();
    line.show();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(after[i]->buildCount(), builds[i]);
}

// Follows the page's register through first showing, renumbering and removal. Unregistering
// happens at once and registering waits for the frame, so the old entries are all gone before the
// first new index is taken.
TEST(BarMemo, BarsInsertedBeforeTheLineRenumberEveryItemAndReRegisterIt) {
    FrameScheduler frames;
    SheetScopes scopes;
    scopes.frames = &frames;
    auto log = std::make_shared<PageLog>(); // outlives the line, whose items unregister when they go
    log->logAnchors = false;                // only registration matters here
    Line line;
    line.link->host = log;
    QList<BarView*> views = line.show(scopes);
    EXPECT_TRUE(log->calls.isEmpty()); // registration waits for the frame
    frames.flush();
    EXPECT_EQ(log->calls, QStringList({"register 0", "register 1", "register 2", "register 3"}));
    log->calls.clear();

    // One bar inserted in front: every key gets a new global index, so all four items are affected
    // although no bar changed.
    line.link->firstBarIndex = 1;
    views = line.show(scopes);
    frames.flush();
    // Each item leaves the page's register at once and comes back under its new index after the frame.
    EXPECT_EQ(log->calls, QStringList({"unregister 1", "unregister 2", "unregister 3", "unregister 4",
                                       "register 1", "register 2", "register 3", "register 4"}));
    EXPECT_EQ(views[3]->key().globalIndex, 4);
    log->calls.clear();
    // Also proves that the renumbered item sends its edits to the new index: first index 1 plus
    // place 3 is 4.
    views[3]->callbacks().updateBar(Bar::make());
    EXPECT_EQ(log->calls, QStringList({"update 4"}));

    log->calls.clear();
    // Clearing a memo removes the item and its registration straight away, with no flush.
    line.memos[1].clear();
    EXPECT_EQ(log->calls, QStringList({"unregister 2"}));
}

// A live value reaches the items through the shared notifier, without new keys. Each view takes it
// only if the receiver index is its own, so a drag does not rebuild the whole line.
TEST(BarView, TheLiveLeadInTailReachesOnlyItsReceiverBar) {
    Line line;
    const QList<BarView*> views = line.show();
    const int builds = views[1]->buildCount();
    // The first number is the receiving bar, the second the length in beats.
    line.liveResize.setValue(LiveTail{1, 1.5});
    EXPECT_EQ(views[1]->liveTrailingBeats(), 1.5);
    EXPECT_EQ(views[1]->effectiveTrailingPreExt(), 1.5);
    EXPECT_EQ(views[2]->liveTrailingBeats(), std::nullopt);
    // One new value costs the receiver a single rebuild.
    EXPECT_EQ(views[1]->buildCount(), builds + 1);

    // Naming another receiver has to clear the tail in bar 1 as well as set it in bar 2.
    line.liveResize.setValue(LiveTail{2, 1.5});
    EXPECT_EQ(views[1]->liveTrailingBeats(), std::nullopt);
    EXPECT_EQ(views[2]->liveTrailingBeats(), 1.5);

    // The drag ends: the committed value shows again.
    line.liveResize.setValue(std::nullopt);
    EXPECT_EQ(views[2]->liveTrailingBeats(), std::nullopt);
    // With no live value the view falls back to the key's own trailing beats, which this line
    // leaves at 0.
    EXPECT_EQ(views[2]->effectiveTrailingPreExt(), 0.0);
}

// During a drag the page may swap the bar under the view. The snapshot holds the bar as it was at
// the start, so the drag keeps a fixed point to work from until it finishes.
TEST(BarView, AChordResizeBracketsThePageAndKeepsASnapshot) {
    QList<bool> resizing;
    Line line;
    auto host = std::make_shared<test::SlotLineHost>();
    host->onChordResizing = [&](bool r) { resizing << r; };
    line.link->host = host;
    BarView* v = line.show()[0];
    v->onResizeBegin();
    EXPECT_TRUE(v->isResizing());
    const BarPtr atStart = line.bars[0];
    EXPECT_EQ(v->resizeSnapshot(), atStart);
    line.bars[0] = Bar::make(); // the page replaced the bar during the drag
    // The view gets the new bar through its key here, yet the snapshot must not follow it.
    line.show();
    EXPECT_EQ(v->resizeSnapshot(), atStart);
    v->onResizeFinish();
    EXPECT_FALSE(v->isResizing());
    EXPECT_EQ(v->resizeSnapshot(), nullptr);
    // One true at the start and one false at the end; showing the line in between reports nothing.
    EXPECT_EQ(resizing, QList<bool>({true, false}));
}

// The view tracks open fields by object, so it notices both a field that reports closing and one
// that is destroyed while open.
TEST(BarView, OpenChordFieldsCountUntilTheyCloseOrGo) {
    QStringList page;
    Line line;
    auto host = std::make_shared<test::SlotLineHost>();
    line.link->host = host;
    host->onChordEditingChanged = [&](int bar, int chord, bool e) {
        page << QStringLiteral("%1 %2 %3").arg(bar).arg(chord).arg(e);
    };
    BarView* v = line.show()[1];
    // A plain QObject will do, since the view is given nothing more than that to follow the
    // field's lifetime.
    auto field = std::make_unique<QObject>();
    v->onChordEditingChanged(0, true, field.get());
    EXPECT_TRUE(v->isEditing());
    v->onChordEditingChanged(0, false, field.get());
    EXPECT_FALSE(v->isEditing());
    v->onChordEditingChanged(0, true, field.get());
    // Destroying the field has to end the editing state, or the view would count as being edited
    // for good.
    field.reset(); // the field went away without closing
    EXPECT_FALSE(v->isEditing());
    // The page hears of the two openings and the one proper close. The destroyed field sends no
    // closing report, so the list ends with an opening.
    EXPECT_EQ(page, QStringList({"1 0 1", "1 0 0", "1 0 1"}));
}

} // namespace
} // namespace cv
