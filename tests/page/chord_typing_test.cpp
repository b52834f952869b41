// Typing chords on a real view: a click on an empty slot opens a field, entries are checked and
// stored in their canonical form (or refused with a red flash that keeps the text and the focus),
// the field's keys commit, cancel, walk on with Tab and delete the slot; a selected block takes its
// own keys and opens its field on a double click timed on the page's clock.

#include "page/sheet_view_stage.h"

#include "page/page_intents.h"
#include "page/page_selection.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// Four lines of four bars; bar 0 holds C over its first half, bars 1 and 5 hold G7, the rest is empty.
SongPtr startingSong() {
    QList<QList<ChordBar>> bars(16);
    bars[0] = {slot("C", 0, 2)};
    bars[1] = {slot("G7", 0, 4)};
    bars[5] = {slot("G7", 0, 4)};
    return songOfBars(bars);
}

// Clicks the empty bar's slot and waits for the new block's field to take the focus.
ChordBlockItem* openNewSlot(SheetViewStage& st, int bar) {
    EmptySlotItem* gap = st.emptySlot(bar, 0);
    EXPECT_NE(gap, nullptr);
    if (!gap) return nullptr;
    st.click(gap, gap->boundingRect().center() + QPointF(0, 0));
    st.frame();
    ChordBlockItem* block = st.block(bar, 0);
    EXPECT_NE(block, nullptr);
    return block;
}

// Two clicks on the block's middle, `gapMs` apart on the page's clock.
void clickTwice(SheetViewStage& st, ChordBlockItem* block, long long gapMs) {
    const QPointF middle(40, 20);
    st.click(block, middle);
    st.frame();
    st.fx.clockMs += gapMs;
    st.click(block, middle);
    st.frame();
}

} // namespace

TEST(ChordTyping, AnEntryIsStoredInItsCanonicalFormAndTheBlockIsSelected) {
    struct Case {
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {{"cMIN7", "Cm7"}, {"  n.c. ", "N.C."}, {"bbmaj7", "Bbmaj7"}};
    for (const Case& c : cases) {
        SheetViewStage st(startingSong());
        ChordBlockItem* block = openNewSlot(st, 2);
        ASSERT_NE(block, nullptr);
        ASSERT_TRUE(block->isEditing());
        ASSERT_NE(block->editor(), nullptr);
        EXPECT_TRUE(block->editor()->hasFocus()) << c.typed;
        st.type(QString::fromUtf8(c.typed));
        st.key(Qt::Key_Return);
        st.frame();
        ASSERT_EQ(st.song().bars[2]->chordBars.size(), 1) << c.typed;
        EXPECT_EQ(st.song().bars[2]->chordBars[0].chord, QString::fromUtf8(c.stored));
        EXPECT_EQ(st.selection().chords, (QList<ChordRef>{{2, 0}}));
        ChordBlockItem* after = st.block(2, 0);
        ASSERT_NE(after, nullptr);
        EXPECT_FALSE(after->isEditing());
        EXPECT_EQ(after->editor(), nullptr); // the field exists only while editing
        EXPECT_TRUE(after->isSelected());
        EXPECT_TRUE(after->hasFocus()); // the selected block takes the keys
        EXPECT_TRUE(st.fx.page->intents().chordTyping().openChordFields.isEmpty());
    }
}

TEST(ChordTyping, APercentSignMakesTheBarAOneBarRepeat) {
    SheetViewStage st(startingSong());
    ASSERT_NE(openNewSlot(st, 2), nullptr);
    st.type("%");
    st.key(Qt::Key_Return);
    st.frame();
    const Bar& bar = *st.song().bars[2];
    EXPECT_TRUE(bar.repeatPrevBar);
    EXPECT_TRUE(bar.chordBars.isEmpty());
}

TEST(ChordTyping, ARefusedEntryFlashesForOneAndAHalfSecondsAndKeepsTextAndFocus) {
    SheetViewStage st(startingSong());
    ChordBlockItem* block = openNewSlot(st, 2);
    ASSERT_NE(block, nullptr);
    st.type("xyz");
    st.key(Qt::Key_Return);
    st.frame();
    ASSERT_EQ(st.block(2, 0), block);
    EXPECT_TRUE(block->isEditing());
    EXPECT_TRUE(block->isFlashing());
    ASSERT_NE(block->editor(), nullptr);
    EXPECT_EQ(block->editor()->text(), "xyz");
    EXPECT_TRUE(block->editor()->hasFocus());
    EXPECT_TRUE(st.song().bars[2]->chordBars[0].chord.isEmpty());
    // A second refusal starts the full time again.
    st.fx.timers.advance(std::chrono::milliseconds(1000));
    st.key(Qt::Key_Return);
    st.fx.timers.advance(std::chrono::milliseconds(1499));
    EXPECT_TRUE(block->isFlashing());
    st.fx.timers.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(block->isFlashing());
    EXPECT_TRUE(block->isEditing());
    // Clicking elsewhere drops the refused entry silently: the never-filled slot goes.
    st.click(st.block(1, 0), QPointF(40, 20));
    st.frame();
    EXPECT_TRUE(st.song().bars[2]->chordBars.isEmpty());
}

TEST(ChordTyping, EscapeOrAnEmptyEnterOnANewSlotRemovesIt) {
    for (const Qt::Key k : {Qt::Key_Escape, Qt::Key_Return}) {
        SheetViewStage st(startingSong());
        ASSERT_NE(openNewSlot(st, 3), nullptr);
        ASSERT_EQ(st.song().bars[3]->chordBars.size(), 1);
        st.key(k);
        st.frame();
        EXPECT_TRUE(st.song().bars[3]->chordBars.isEmpty()) << k;
        EXPECT_TRUE(st.fx.page->intents().chordTyping().openChordFields.isEmpty());
    }
}

TEST(ChordTyping, TabAndShiftTabWalkOnInsteadOfMovingTheFocus) {
    SheetViewStage st(startingSong());
    ChordBlockItem* c = st.block(0, 0);
    ASSERT_NE(c, nullptr);
    clickTwice(st, c, 200);
    ASSERT_TRUE(c->isEditing());
    EXPECT_EQ(c->editor()->text(), "C");
    EXPECT_EQ(c->editor()->selectedText(), "C"); // the whole text is selected
    st.type("Dm7");
    st.key(Qt::Key_Tab);
    st.frame();
    // The chord is stored and the free half of the bar takes the next slot, selected.
    ASSERT_EQ(st.song().bars[0]->chordBars.size(), 2);
    EXPECT_EQ(st.song().bars[0]->chordBars[0].chord, "Dm7");
    EXPECT_EQ(st.selection().chords, (QList<ChordRef>{{0, 1}}));
    ChordBlockItem* next = st.block(0, 1);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->hasFocus());
    EXPECT_TRUE(st.view.hasFocus()); // Qt's focus chain kept the key from leaving the sheet
    // Shift+Tab on the selected block walks back.
    st.key(Qt::Key_Backtab, Qt::ShiftModifier);
    st.frame();
    EXPECT_EQ(st.selection().chords, (QList<ChordRef>{{0, 0}}));
    EXPECT_TRUE(st.view.hasFocus());
}

TEST(ChordTyping, BackspaceInAnEmptyFieldDeletesTheSlotElseOnlyACharacter) {
    SheetViewStage st(startingSong());
    ChordBlockItem* g = st.block(1, 0);
    ASSERT_NE(g, nullptr);
    clickTwice(st, g, 300);
    ASSERT_TRUE(g->isEditing());
    st.key(Qt::Key_End);
    st.key(Qt::Key_Backspace);
    EXPECT_EQ(g->editor()->text(), "G");
    st.key(Qt::Key_Backspace);
    EXPECT_EQ(g->editor()->text(), "");
    EXPECT_EQ(st.song().bars[1]->chordBars.size(), 1);
    st.key(Qt::Key_Backspace);
    st.frame();
    EXPECT_TRUE(st.song().bars[1]->chordBars.isEmpty());
    EXPECT_TRUE(st.fx.page->intents().chordTyping().openChordFields.isEmpty());
}

TEST(ChordTyping, TwoClicksWithin300MsOpenTheFieldAndSlowerOnesOnlySelect) {
    SheetViewStage st(startingSong());
    ChordBlockItem* g = st.block(1, 0);
    ASSERT_NE(g, nullptr);
    clickTwice(st, g, 301);
    EXPECT_FALSE(g->isEditing());
    EXPECT_TRUE(g->isSelected());
    EXPECT_EQ(st.selection().chords, (QList<ChordRef>{{1, 0}}));
    // The second of those clicks began a new pair.
    st.fx.clockMs += 300;
    st.click(g, QPointF(40, 20));
    st.frame();
    EXPECT_TRUE(g->isEditing());
    EXPECT_TRUE(st.selection().chords.isEmpty()); // editing and selection exclude each other
    EXPECT_EQ(st.fx.page->intents().chordTyping().openChordFields, (QList<ChordRef>{{1, 0}}));
}

TEST(ChordTyping, ASelectedBlockTakesItsKeysAndLeavesRepeatsToThePage) {
    SheetViewStage st(startingSong());
    ChordBlockItem* g = st.block(1, 0);
    ASSERT_NE(g, nullptr);
    st.click(g, QPointF(40, 20));
    st.frame();
    ASSERT_TRUE(g->hasFocus());
    st.key(Qt::Key_Right);
    st.frame();
    EXPECT_EQ(st.selection().chords, (QList<ChordRef>{{5, 0}}));
    st.key(Qt::Key_Up);
    st.frame();
    EXPECT_EQ(st.selection().chords, (QList<ChordRef>{{1, 0}}));
    // A held arrow's repeats are not the block's.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&st.view, &repeat);
    st.frame();
    EXPECT_EQ(st.selection().chords, (QList<ChordRef>{{1, 0}}));
    st.key(Qt::Key_Escape);
    st.frame();
    EXPECT_TRUE(st.selection().chords.isEmpty());
    st.fx.clockMs += 1000; // not the second click of a double click
    st.click(st.block(1, 0), QPointF(40, 20));
    st.frame();
    st.key(Qt::Key_Delete);
    st.frame();
    EXPECT_TRUE(st.song().bars[1]->chordBars.isEmpty());
}

TEST(ChordTyping, AClickOnTheBarePageClearsTheSelectionUnlessItsPressTookABarline) {
    SongPtr song = startingSong();
    QList<BarPtr> bars = song->bars;
    bars[1] = bars[1]->copyWith({.endBarline = Barline::repeatEnd});
    SheetViewStage st(song->copyWith({.bars = bars}));
    st.click(st.block(1, 0), QPointF(40, 20));
    st.frame();
    ASSERT_EQ(st.selection().chords, (QList<ChordRef>{{1, 0}}));
    // Below the song's last line, on the bare paper.
    st.click(st.fx.page->items().paper, QPointF(650, 820));
    st.frame();
    EXPECT_TRUE(st.selection().chords.isEmpty());
    EXPECT_TRUE(st.view.hasFocus());

    // A press on bar 1's closing repeat selects its barline; the click that follows keeps it.
    PageSelection& selection = st.fx.page->selection();
    const PageGeometry g = st.fx.page->geometry();
    const QRectF box = g.barRectForIdx(1);
    // A point of bar 1's closing-barline zone, as the geometry places it.
    std::optional<QPointF> edge;
    for (double x = box.left(); x < box.right() + 30 && !edge; x += 1) {
        const QPointF p(x, box.center().y());
        if (g.barIdxAt(p, 17) == 1 && g.isOnRightEdge(1, p)) edge = p;
    }
    ASSERT_TRUE(edge.has_value());
    selection.sheetTapDown(*edge, false);
    EXPECT_EQ(st.selection().barline, 1);
    selection.sheetTap();
    EXPECT_EQ(st.selection().barline, 1);
    selection.sheetTap();
    EXPECT_FALSE(st.selection().barline.has_value());
}

// A musician clicks an empty slot and types at once, before the new field is built or has the focus:
// every key reaches the field in its order and none is the sheet's (A is the section tool's key, C
// the scissors', 7 and 5 set note values). The keys come with no event processed in between.
TEST(ChordTyping, KeysTypedAtOnceAfterTheClickOnAnEmptySlotAllReachItsField) {
    struct Case {
        const char* typed;
        int framesBeforeTyping; // 0: before the build; 1: the block is built, its field not yet focused
        const char* stored;
    };
    const Case cases[] = {
        {"Am7", 0, "Am7"}, {"cmaj7", 0, "Cmaj7"}, {"F#m7b5", 1, "F#m7b5"}, {"Dm7", 1, "Dm7"}};
    for (const Case& c : cases) {
        SheetViewStage st(startingSong());
        int toolRequests = 0;
        QObject::connect(&st.fx.buses.songTools, &RequestBus::changed, [&] { ++toolRequests; });
        EmptySlotItem* gap = st.emptySlot(2, 0);
        ASSERT_NE(gap, nullptr);
        st.click(gap, gap->boundingRect().center());
        st.frame(c.framesBeforeTyping);
        st.type(QString::fromUtf8(c.typed));
        st.frame();
        ChordBlockItem* block = st.block(2, 0);
        ASSERT_NE(block, nullptr) << c.typed;
        ASSERT_TRUE(block->isEditing()) << c.typed;
        ASSERT_NE(block->editor(), nullptr);
        EXPECT_EQ(block->editor()->text(), QString::fromUtf8(c.typed));
        EXPECT_TRUE(block->editor()->hasFocus()) << c.typed;
        EXPECT_EQ(toolRequests, 0) << c.typed << ": no tool of the sheet was asked for";
        EXPECT_FALSE(st.fx.buses.tools.cut.active()) << c.typed;
        st.key(Qt::Key_Return);
        st.frame();
        ASSERT_EQ(st.song().bars[2]->chordBars.size(), 1) << c.typed;
        EXPECT_EQ(st.song().bars[2]->chordBars[0].chord, QString::fromUtf8(c.stored));
    }
}

// Enter typed at once with the chord commits it in the same order: the chord is stored and selected.
TEST(ChordTyping, AChordAndEnterTypedBeforeTheFieldOpensAreStored) {
    SheetViewStage st(startingSong());
    EmptySlotItem* gap = st.emptySlot(3, 0);
    ASSERT_NE(gap, nullptr);
    st.click(gap, gap->boundingRect().center());
    st.type("g7");
    st.key(Qt::Key_Return);
    st.frame();
    ASSERT_EQ(st.song().bars[3]->chordBars.size(), 1);
    EXPECT_EQ(st.song().bars[3]->chordBars[0].chord, "G7");
    EXPECT_EQ(st.selection().chords, (QList<ChordRef>{{3, 0}}));
    EXPECT_TRUE(st.fx.page->intents().chordTyping().openChordFields.isEmpty());
}

// A double click opens the field of an existing chord a frame later; keys typed at once replace its
// text instead of reaching the selected block or the sheet.
TEST(ChordTyping, KeysTypedAtOnceAfterTheDoubleClickReplaceTheChordsText) {
    SheetViewStage st(startingSong());
    ChordBlockItem* g = st.block(1, 0);
    ASSERT_NE(g, nullptr);
    const QPointF middle(40, 20);
    st.click(g, middle);
    st.frame();
    st.fx.clockMs += 200;
    st.click(g, middle);
    st.type("C7");
    st.frame();
    ASSERT_TRUE(g->isEditing());
    EXPECT_EQ(g->editor()->text(), "C7");
    st.key(Qt::Key_Return);
    st.frame();
    ASSERT_EQ(st.song().bars[1]->chordBars.size(), 1);
    EXPECT_EQ(st.song().bars[1]->chordBars[0].chord, "C7");
    EXPECT_FALSE(st.fx.buses.tools.cut.active()) << "C is the scissors' key on the sheet";
}
