// Chord blocks moved and stretched through a real QGraphicsView: the right edge trims, swallows and
// restores its neighbours within one drag and one undo step, and runs on across the barline; the
// left edge decides after 2 pixels between a lead-in and a moved start; the top edge moves the block
// by whole grid steps; the scissors cut on the grid; a drag over an empty slot adds a snapped range.

#include "page/sheet_view_stage.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

SongPtr draggingSong() {
    QList<QList<ChordBar>> bars(8);
    bars[0] = {slot("C", 0, 1), slot("F", 1, 1), slot("G", 2, 1)};
    bars[1] = {slot("Am", 0, 4)};
    bars[2] = {slot("A", 0, 4)};
    bars[4] = {slot("E", 0, 4)};
    bars[5] = {slot("D", 0, 1)};
    return songOfBars(bars);
}

QString chordsOf(const Bar& bar) {
    QStringList parts;
    for (const ChordBar& c : bar.chordBars)
        parts << QStringLiteral("%1@%2+%3").arg(c.chord).arg(c.startBeat).arg(c.lengthBeats);
    return parts.join(u' ');
}

double pxPerBeat(SheetViewStage& st, int bar) {
    return st.bar(bar)->chordsRow()->pxPerBeat();
}

} // namespace

TEST(ChordDragging, TheRightEdgeTrimsSwallowsAndRestoresInOneDragWithOneUndoStep) {
    SheetViewStage st(draggingSong());
    ChordBlockItem* c = st.block(0, 0);
    ASSERT_NE(c, nullptr);
    const double ppb = pxPerBeat(st, 0);
    const int undoBefore = st.fx.page->document().undoStack().size();
    const QPoint grab = st.at(c, QPointF(c->shape().boundingRect().width() - 3, 20));
    st.press(c, QPointF(c->shape().boundingRect().width() - 3, 20));
    EXPECT_TRUE(c->isResizingRight());
    struct Step {
        double beats; // pointer movement from the grab, in beats
        const char* expected;
    };
    const Step steps[] = {
        {0.5, "C@0+1.5 F@1.5+0.5 G@2+1"},
        {1.0, "C@0+2 G@2+1"},
        {0.0, "C@0+1 F@1+1 G@2+1"},
    };
    QPoint pointer = grab;
    for (const Step& s : steps) {
        const QPoint target = grab + QPoint(qRound(s.beats * ppb), 0);
        st.dragBy(pointer, target, 6);
        pointer = target;
        st.frame();
        EXPECT_EQ(chordsOf(*st.song().bars[0]), QString::fromUtf8(s.expected)) << s.beats;
        EXPECT_EQ(c->badgeText(), noteValueLabel(st.song().bars[0]->chordBars[0].lengthBeats));
    }
    st.dragBy(pointer, grab + QPoint(qRound(1.0 * ppb), 0), 6);
    st.release(grab + QPoint(qRound(1.0 * ppb), 0));
    st.frame();
    EXPECT_EQ(chordsOf(*st.song().bars[0]), "C@0+2 G@2+1");
    EXPECT_FALSE(c->isResizingRight());
    EXPECT_EQ(st.fx.page->document().undoStack().size(), undoBefore + 1);
    EXPECT_FALSE(st.fx.page->resizeDrag().active);
    ASSERT_TRUE(st.fx.page->document().undo());
    EXPECT_EQ(chordsOf(*st.song().bars[0]), "C@0+1 F@1+1 G@2+1");
}

TEST(ChordDragging, TheRightEdgeRunsOnAcrossTheBarline) {
    SheetViewStage st(draggingSong());
    ChordBlockItem* a = st.block(2, 0);
    ASSERT_NE(a, nullptr);
    const QPointF edge(a->shape().boundingRect().width() - 3, 20);
    const QPoint grab = st.at(a, edge);
    // One and a half beats of the next bar, measured on that bar.
    const QRectF next = st.bar(3)->mapRectToScene(st.bar(3)->chordsRow()->boundingRect());
    st.press(a, edge);
    const QPoint target(st.view.mapFromScene(QPointF(next.left() + 1.5 * pxPerBeat(st, 3), 0)).x(), grab.y());
    st.dragBy(grab, target, 10);
    st.frame();
    st.release(target);
    st.frame();
    ASSERT_EQ(st.song().bars[2]->chordBars.size(), 1);
    EXPECT_DOUBLE_EQ(st.song().bars[2]->chordBars[0].lengthBeats, 5.5);
    EXPECT_FALSE(st.fx.page->resizeDrag().active);
}

TEST(ChordDragging, TheLeftEdgeOfABarsFirstChordDecidesAfterTwoPixels) {
    // Left: a lead-in into the bar before; right: the start moves.
    SheetViewStage st(draggingSong());
    ChordBlockItem* am = st.block(1, 0);
    ASSERT_NE(am, nullptr);
    const double ppb = pxPerBeat(st, 1);
    const QPoint grab = st.at(am, QPointF(3, 20));
    st.press(am, QPointF(3, 20));
    st.moveTo(grab + QPoint(-1, 0));
    EXPECT_EQ(am->leftMode(), LeftResizeMode::undecided);
    st.moveTo(grab + QPoint(-2, 0));
    EXPECT_EQ(am->leftMode(), LeftResizeMode::anticipation);
    EXPECT_EQ(am->badgeText(), "–");
    st.dragBy(grab + QPoint(-2, 0), grab + QPoint(qRound(-1.1 * ppb), 0), 6);
    st.frame();
    // While the drag runs the bar before only shows the lead-in.
    ASSERT_TRUE(st.fx.page->liveTail().value().has_value());
    EXPECT_DOUBLE_EQ(st.fx.page->liveTail().value()->tailBeats, 1.0);
    EXPECT_EQ(st.song().bars[1]->chordBars[0].preExtension, 0.0);
    st.release(grab + QPoint(qRound(-1.1 * ppb), 0));
    st.frame();
    EXPECT_DOUBLE_EQ(st.song().bars[1]->chordBars[0].preExtension, 0.25);
    EXPECT_FALSE(st.fx.page->liveTail().value().has_value());

    SheetViewStage right(draggingSong());
    ChordBlockItem* am2 = right.block(1, 0);
    const QPoint grab2 = right.at(am2, QPointF(3, 20));
    right.press(am2, QPointF(3, 20));
    right.moveTo(grab2 + QPoint(2, 0));
    EXPECT_EQ(am2->leftMode(), LeftResizeMode::edge);
    right.dragBy(grab2 + QPoint(2, 0), grab2 + QPoint(qRound(1.1 * ppb), 0), 6);
    right.release(grab2 + QPoint(qRound(1.1 * ppb), 0));
    right.frame();
    EXPECT_EQ(chordsOf(*right.song().bars[1]), "Am@1+3");
    EXPECT_EQ(right.song().bars[1]->chordBars[0].preExtension, 0.0);
}

TEST(ChordDragging, TheTopEdgeMovesTheBlockByWholeGridSteps) {
    SheetViewStage st(draggingSong());
    ChordBlockItem* d = st.block(5, 0);
    ASSERT_NE(d, nullptr);
    const double ppb = pxPerBeat(st, 5);
    const QPoint grab = st.at(d, QPointF(20, 2));
    st.press(d, QPointF(20, 2));
    // Less than half a grid step moves nothing.
    st.dragBy(grab, grab + QPoint(qRound(0.2 * ppb), 0), 4);
    EXPECT_TRUE(d->isDragging());
    st.release(grab + QPoint(qRound(0.2 * ppb), 0));
    st.frame();
    EXPECT_EQ(chordsOf(*st.song().bars[5]), "D@0+1");
    // The offset never leaves the free room: there is none to the left of beat 0.
    st.press(d, QPointF(20, 2));
    st.dragBy(grab, grab + QPoint(-qRound(2 * ppb), 0), 8);
    EXPECT_EQ(d->dragOffset(), 0.0);
    st.release(grab + QPoint(-qRound(2 * ppb), 0));
    st.frame();
    EXPECT_EQ(chordsOf(*st.song().bars[5]), "D@0+1");
    // 1.6 beats are three steps of half a beat.
    st.press(d, QPointF(20, 2));
    st.dragBy(grab, grab + QPoint(qRound(1.6 * ppb), 0), 8);
    st.release(grab + QPoint(qRound(1.6 * ppb), 0));
    st.frame();
    EXPECT_EQ(chordsOf(*st.song().bars[5]), "D@1.5+1");
    EXPECT_EQ(st.selection().chords, (QList<ChordRef>{{5, 0}}));
}

TEST(ChordDragging, TheScissorsCutOnTheGrid) {
    SheetViewStage st(draggingSong());
    st.fx.buses.tools.cut.activate();
    st.frame();
    ChordBlockItem* e = st.block(4, 0);
    ASSERT_NE(e, nullptr);
    const double w = e->shape().boundingRect().width();
    // Qt drops a move to where the pointer already stands, which an earlier test may have left it at:
    // each move starts from the view's corner.
    const auto moveTo = [&](QPointF local) {
        QTest::mouseMove(st.view.viewport(), QPoint(1, 1));
        QTest::mouseMove(st.view.viewport(), st.at(e, local));
    };
    // A quarter of a grid step into the block: no cut there.
    moveTo(QPointF(w * 0.125 / 4 / 2, 20));
    EXPECT_FALSE(e->cutBeat().has_value());
    // 1.3 beats is on the grid line of 1.5.
    moveTo(QPointF(w * 1.3 / 4, 20));
    ASSERT_TRUE(e->cutBeat().has_value());
    EXPECT_DOUBLE_EQ(*e->cutBeat(), 1.5);
    EXPECT_EQ(e->badgeText(), "p1/4");
    st.click(e, QPointF(w * 1.3 / 4, 20));
    st.frame();
    EXPECT_EQ(chordsOf(*st.song().bars[4]), "E@0+1.5 E@1.5+2.5");
    EXPECT_EQ(st.selection().chords, (QList<ChordRef>{{4, 1}}));
    EXPECT_FALSE(st.fx.buses.tools.cut.active());
}

TEST(ChordDragging, AClickOnAnEmptySlotFillsItAndADragAddsASnappedRange) {
    SheetViewStage st(draggingSong());
    EmptySlotItem* gap = st.emptySlot(6, 0);
    ASSERT_NE(gap, nullptr);
    const double w = gap->shape().boundingRect().width();
    const double ppb = w / 4;
    const QPoint from = st.at(gap, QPointF(1.1 * ppb, 17));
    const QPoint to = st.at(gap, QPointF(1.9 * ppb, 17));
    st.press(gap, QPointF(1.1 * ppb, 17));
    st.dragBy(from, to, 6);
    ASSERT_TRUE(gap->dragRange().has_value());
    EXPECT_EQ(*gap->dragRange(), (BeatRange{1.0, 1.0}));
    st.release(to);
    st.frame();
    EXPECT_EQ(chordsOf(*st.song().bars[6]), "@1+1");
    ChordBlockItem* added = st.block(6, 0);
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->isEditing()); // an empty block opens its field
    st.key(Qt::Key_Escape);
    st.frame();
    // A click (under 4 pixels of movement) takes the whole slot.
    EmptySlotItem* whole = st.emptySlot(7, 0);
    ASSERT_NE(whole, nullptr);
    st.press(whole, QPointF(30, 17));
    st.moveTo(st.at(whole, QPointF(33, 17)));
    st.release(st.at(whole, QPointF(33, 17)));
    st.frame();
    EXPECT_EQ(chordsOf(*st.song().bars[7]), "@0+4");
}
