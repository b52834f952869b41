// Pictures of chord blocks in each state they show on screen, reached the way a user reaches them:
// at rest, under the pointer, selected, with the field open, flashing a refused entry, open at a side
// where a chord runs over a barline or is anticipated, and the same page in print, where none of the
// editing looks may show.

#include "page/sheet_view_stage.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// Line 1: C | G7 | empty | empty. Line 2: F held over into the next bar | (held) | Am anticipated by half a
// beat | empty.
SongPtr blockSong() {
    QList<QList<ChordBar>> bars(8);
    bars[0] = {slot("C", 0, 2), slot("F", 2, 2)};
    bars[1] = {slot("G7", 0, 4)};
    bars[4] = {slot("F", 2, 4)};
    bars[6] = {slot("Am", 0, 4, 0.125)};
    return songOfBars(bars);
}

// The bars from `first` to `last` with room above for anticipations and badges, as the scene draws them.
QImage tile(SheetViewStage& st, int first, int last) {
    QRectF r = st.bar(first)->sceneBoundingRect();
    for (int i = first + 1; i <= last; ++i)
        r = r.united(st.bar(i)->sceneBoundingRect());
    r.adjust(-40, -24, 12, 8);
    QImage image(r.size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    st.fx.page->scene()->render(&p, QRectF(QPointF(), r.size()), r);
    return image;
}

// Tiles stacked top to bottom, left aligned.
QImage column(const QList<QImage>& tiles) {
    int w = 0, h = 0;
    for (const QImage& t : tiles) {
        w = std::max(w, t.width());
        h += t.height() + 6;
    }
    QImage out(w, h, QImage::Format_ARGB32);
    out.fill(QColor(0xE0, 0xE0, 0xE0));
    QPainter p(&out);
    int y = 0;
    for (const QImage& t : tiles) {
        p.drawImage(QPoint(0, y), t);
        y += t.height() + 6;
    }
    return out;
}

} // namespace

TEST(ChordBlockImages, EveryStateOnScreenAndNoneOfThemInPrint) {
    SheetViewStage st(blockSong());
    QList<QImage> screen;
    screen << tile(st, 0, 1); // at rest

    ChordBlockItem* c = st.block(0, 0);
    ASSERT_NE(c, nullptr);
    st.moveTo(st.at(c, QPointF(30, 20)));
    st.frame();
    ASSERT_TRUE(c->isHoverHighlighted());
    screen << tile(st, 0, 1);

    st.click(c, QPointF(30, 20));
    st.frame();
    ASSERT_TRUE(st.block(0, 0)->isSelected());
    st.moveTo(QPoint(5, 5)); // the pointer leaves the line
    st.frame();
    screen << tile(st, 0, 1);

    // A new block in bar 2 with its field open and a chord half typed.
    EmptySlotItem* gap = st.emptySlot(2, 0);
    ASSERT_NE(gap, nullptr);
    st.click(gap, gap->boundingRect().center());
    st.frame();
    ChordBlockItem* typing = st.block(2, 0);
    ASSERT_NE(typing, nullptr);
    ASSERT_TRUE(typing->isEditing());
    st.type("Cmaj");
    st.frame();
    screen << tile(st, 2, 3);

    // A refused entry flashes while the field keeps it.
    st.key(Qt::Key_Backspace);
    st.key(Qt::Key_Backspace);
    st.key(Qt::Key_Backspace);
    st.key(Qt::Key_Backspace);
    st.type("xyz");
    st.key(Qt::Key_Return);
    st.frame();
    ASSERT_TRUE(typing->isFlashing());
    screen << tile(st, 2, 3);
    st.key(Qt::Key_Escape);
    st.frame();

    // Open sides: F runs over the barline into bar 5, Am is anticipated half a beat before bar 6.
    screen << tile(st, 4, 7);
    expectMatchesReference(column(screen), QStringLiteral("chord_block_states"));

    // In print the selection of bar 0 and every editing look are gone; the open sides stay music.
    st.fx.clockMs += 2000; // a plain click, not the second of a double click
    st.click(st.block(0, 0), QPointF(30, 20));
    st.moveTo(st.at(st.block(0, 1), QPointF(30, 20)));
    st.frame();
    ASSERT_TRUE(st.block(0, 0)->isSelected());
    ASSERT_FALSE(st.block(0, 0)->isEditing());
    st.frame();
    st.fx.buses.printMode.setVariant(PrintModeVariant::formal);
    st.frame(4);
    const QImage underPointer = tile(st, 0, 1);
    st.moveTo(QPoint(5, 5));
    st.frame();
    EXPECT_EQ(tile(st, 0, 1), underPointer) << "the pointer leaves no trace on paper";
    expectMatchesReference(column({tile(st, 0, 1), tile(st, 4, 7)}),
                           QStringLiteral("chord_block_states_print"));
}
