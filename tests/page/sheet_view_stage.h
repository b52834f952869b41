/*
 * Builds a page from a song, shows it in a focused window and lets a test act on it in three
 * steps: find an item by bar and slot, turn a point on it into viewport pixels with at(), and send
 * mouse or key events there. The finders return null when nothing matches, so tests should check
 * the result before using it. Call frame() after an action whose effect appears only with later
 * frames.
 */
#pragma once
// A page shown in a real, active QGraphicsView, with helpers that find a bar's chord cells and drive
// them with the mouse and the keyboard through the view, the way a user does.

#include "page/page_fixture.h"
#include "page/view_test_support.h"

#include "page/bar_view.h"
#include "page/chord_cells.h"
#include "page/chords_row.h"
#include "page/page_items.h"

#include <QGraphicsView>
#include <QTest>

namespace cv::test {

// `view` is declared after `fx` and so destroyed first, while the scene it shows still exists.
struct SheetViewStage {
    PageFixture fx;
    QGraphicsView view;

    explicit SheetViewStage(SongPtr song, AppSettings settings = {}) : fx(std::move(settings)) {
        registerTestFonts();
        view.setScene(fx.page->scene());
        view.resize(1400, 900);
        PageSheetInputs in = fx.inputs();
        // The page has to know its focus widget before the song is set, so this comes ahead of
        // setSong.
        in.focusWidget = &view;
        fx.page->updateInputs(in);
        fx.page->setSong(std::move(song));
        view.show();
        view.activateWindow();
        // An item can hold keyboard focus only in an active window, hence the wait before
        // setFocus. It is an EXPECT because GoogleTest's fatal assertions can't be used in a
        // constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
        view.setFocus();
        frame();
    }

    void frame(int n = 3) { fx.frame(n); }
    const Song& song() const { return *fx.page->song(); }
    Selection& selection() { return fx.page->document().selection(); }

    // Searches every line for the song-wide bar index. The static_cast relies on barItems()
    // holding nothing but BarViews.
    BarView* bar(int index) const {
        for (const PageItems::Line& line : fx.page->items().lines) {
            for (QGraphicsItem* item : line.view->barItems()) {
                auto* b = static_cast<BarView*>(item);
                if (b->key().globalIndex == index) return b;
            }
        }
        return nullptr;
    }
    // Slot 0 is looked up under the key "chord-0". A hidden cell counts as absent.
    ChordBlockItem* block(int barIndex, int slot) const {
        BarView* b = bar(barIndex);
        if (!b || !b->chordsRow()) return nullptr;
        auto* cell =
            qobject_cast<ChordBlockItem*>(b->chordsRow()->cell(QStringLiteral("chord-%1").arg(slot)));
        return cell && cell->isVisible() ? cell : nullptr;
    }
    // The empty slot of the bar that begins at `start`.
    EmptySlotItem* emptySlot(int barIndex, double start) const {
        BarView* b = bar(barIndex);
        if (!b || !b->chordsRow()) return nullptr;
        for (const BarSegment& s : b->chordsRow()->segments()) {
            // Only interactive gaps qualify, and the start is compared with a tolerance because
            // beats are fractions.
            if (s.kind == BarSegment::Kind::gap && s.interactive && std::abs(s.start - start) < 1e-6)
                return qobject_cast<EmptySlotItem*>(b->chordsRow()->cell(s.key()));
        }
        return nullptr;
    }

    QPoint at(const QGraphicsItem* item, QPointF local) const {
        return view.mapFromScene(item->mapToScene(local));
    }
    void click(const QGraphicsItem* item, QPointF local, Qt::KeyboardModifiers mods = {}) {
        // Mouse events go to the viewport, which receives them in a scroll area, while keys go to
        // the view itself.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, mods, at(item, local));
    }
    void press(const QGraphicsItem* item, QPointF local, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(view.viewport(), button, {}, at(item, local));
    }
    void moveTo(QPoint p) { QTest::mouseMove(view.viewport(), p); }
    void release(QPoint p) { QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, p); }
    // A drag in steps of a few pixels, the way a pointer moves.
    void dragBy(QPoint from, QPoint to, int steps = 8) {
        // Starts at 1 because the pointer is already at `from`. From x 0 to 80 in 8 steps it
        // visits 10, 20 and so on up to exactly 80. Pressing and releasing are left to the caller.
        for (int i = 1; i <= steps; ++i)
            moveTo(from + (to - from) * i / steps);
    }
    void type(const QString& text) { QTest::keyClicks(&view, text); }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(&view, k, mods); }
};

// Each inner list becomes one bar, and an empty list a bar without chords. The lists are taken by
// value so that they can be moved into the bars.
inline SongPtr songOfBars(QList<QList<ChordBar>> chords, int barsPerLine = 4) {
    SongFields f;
    f.barsPerLine = barsPerLine;
    for (QList<ChordBar>& c : chords) {
        Bar b;
        b.chordBars = std::move(c);
        f.bars.append(Bar::make(std::move(b)));
    }
    return Song::make(std::move(f));
}

inline ChordBar slot(const char* text, double start, double length, double preExtension = 0) {
    return ChordBar{.startBeat = start,
                    .lengthBeats = length,
                    .chord = QString::fromUtf8(text),
                    .preExtension = preExtension};
}

} // namespace cv::test
