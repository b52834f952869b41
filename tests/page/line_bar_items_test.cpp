/*
 * Checks how a line of bars keeps its BarView items when its inputs change. A test hands keys to
 * setInputs, collects the items through show(), then calls setInputs again with changed keys and
 * the same host, and compares. The host's callbacks write into lists of the fixture, so what an
 * item passes on can be read there.
 */
#include "page/page_fixture.h"
#include "page/slot_line_host.h"

#include "page/bar_view.h"
#include "page/line_bar_keys.h"

#include <QGraphicsRectItem>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

struct LineFixture {
    PageFixture fx;
    // Points into fx, and items is built from it, so these members must stay declared in this
    // order.
    SheetScopes scopes{.settings = &fx.settingsScope, .frames = &fx.frames};
    QGraphicsRectItem row;
    LineBarItems items{scopes};
    QList<std::pair<int, BarPtr>> updates;
    QList<std::pair<int, int>> taps;

    LineBarKeyInputs keysOf(int first, QList<BarPtr> bars) {
        LineBarKeyInputs k;
        k.firstBarIndex = first;
        k.bars = std::move(bars);
        return k;
    }
    // The lambdas capture this, so a fixture must stay where it was made. A copy's host would
    // still write into the first one's lists.
    std::shared_ptr<SlotLineHost> host = [this] {
        auto h = std::make_shared<SlotLineHost>();
        h->onUpdateBar = [this](int bar, BarPtr b) { updates.append({bar, std::move(b)}); };
        h->onNoteTap = [this](int bar, int note) { taps.append({bar, note}); };
        return h;
    }();
    QList<BarView*> show() {
        QList<BarView*> shown;
        for (int i = 0; i < items.keys().bars.size(); ++i)
            shown.append(items.barItem(i, false, QSizeF(294, 82), &row));
        return shown;
    }
};

} // namespace

TEST(LineBarItems, AnEditOfOneBarKeepsTheItemsOfTheOthers) {
    LineFixture f;
    QList<BarPtr> bars{Bar::make(), Bar::make(), Bar::make(), Bar::make()};
    f.items.setInputs(f.keysOf(4, bars), f.host, nullptr);
    const QList<BarView*> before = f.show();
    QList<int> builds;
    // The counts are copied out before the edit because before and after hold the same pointers. A
    // count read later would already include the rebuild.
    for (BarView* v : before)
        builds.append(v->buildCount());

    bars[2] = bars[2]->copyWith({.lyrics = QStringLiteral("la")});
    f.items.setInputs(f.keysOf(4, bars), f.host, nullptr);
    const QList<BarView*> after = f.show();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i], before[i]); // the same place keeps its item
        // One comparison for both directions: bar 2 must be built again, and the other three must
        // not be.
        EXPECT_EQ(after[i]->buildCount() > builds[i], i == 2);
        EXPECT_EQ(after[i]->parentItem(), &f.row);
    }
    EXPECT_EQ(f.items.keyAt(2)->bar, bars[2]);
}

TEST(LineBarItems, CallbacksMadeEarlierReachThePageWithTheLinesNewFirstBar) {
    LineFixture f;
    const QList<BarPtr> bars{Bar::make({.notes = {Note{.lengthBeats = 4, .pitchMidi = 60}}}), Bar::make()};
    LineBarKeyInputs keys = f.keysOf(8, bars);
    keys.noteTapGiven = true;
    f.items.setInputs(keys, f.host, nullptr);
    BarView* first = f.show().first();
    // Held across the second setInputs. The tap through this older object must report bar 9,
    // although it was fetched while the line began at 8.
    const std::shared_ptr<const BarCallbacks> callbacks = first->sharedCallbacks();

    // A bar was inserted into an earlier line: the same bars now start at 9.
    keys.firstBarIndex = 9;
    f.items.setInputs(keys, f.host, nullptr);
    ASSERT_TRUE(callbacks->canTapNote());
    callbacks->noteTap(0);
    EXPECT_EQ(f.taps, (QList<std::pair<int, int>>{{9, 0}}));
}

TEST(LineBarItems, InChordNotesModeABarEditKeepsTheNotesTheBarDidNotShow) {
    LineFixture f;
    const BarPtr withNotes =
        Bar::make({.chordBars = {ChordBar{.lengthBeats = 4, .chord = QStringLiteral("G7")}},
                   .notes = {Note{.lengthBeats = 2, .pitchMidi = 67}}});
    LineBarKeyInputs keys = f.keysOf(0, {withNotes});
    keys.chordNotesMode = true;
    f.items.setInputs(keys, f.host, nullptr);
    BarView* item = f.show().first();
    EXPECT_TRUE(item->key().bar->notes.isEmpty());
    EXPECT_FALSE(item->callbacks().canAddNote()); // no new notes in chord-notes mode

    // The edit starts from the bar on display, whose notes are empty, so the G7's 67 can only come
    // back from the source bar.
    const BarPtr edited = item->key().bar->copyWith(
        {.chordBars = QList<ChordBar>{ChordBar{.lengthBeats = 4, .chord = QStringLiteral("G13")}}});
    item->callbacks().updateBar(edited);
    ASSERT_EQ(f.updates.size(), 1);
    EXPECT_EQ(f.updates[0].first, 0);
    EXPECT_EQ(f.updates[0].second->notes, withNotes->notes);
    EXPECT_EQ(f.updates[0].second->chordBars.first().chord, "G13");
}
