// Pictures of what the staff shows of the pointer, one tile per state (previews, Alt, the tie arcs by
// verdict, triplet entry, note edit mode, the flashed name), and of lines with ties, slurs and chord
// bows across their barlines, on screen and in print, in mode A and mode B.
#include "model/song_builders.h"
#include "page/bar_view.h"
#include "page/staff_click_layer.h"
#include "page_fixture.h"
#include "view_test_support.h"

#include <QGraphicsView>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace cv {
namespace {

ChordBar chordAt(const char* text, double start, double length, BowToNext bow = BowToNext::none,
                 double pre = 0) {
    ChordBar c;
    c.chord = QString::fromUtf8(text);
    c.startBeat = start;
    c.lengthBeats = length;
    c.bowToNext = bow;
    c.preExtension = pre;
    return c;
}

struct ClickStage : test::PageFixture {
    QGraphicsView view;
    explicit ClickStage(QList<BarPtr> bars, AppSettings s = AppSettings{.globalModus = SongModus::modeB})
        : PageFixture(s) {
        test::registerTestFonts();
        page->setSong(Song::make({.bars = bars, .barsPerLine = 4}));
        view.setScene(page->scene());
        view.resize(1400, 900);
        view.show();
        frame(10);
    }
    BarView* bar(int i) const { return qobject_cast<BarView*>(page->barView(i)); }
    QPoint pointFor(int i, double beat, int step, double dx = 12.5) const {
        StaffClickLayer* l = bar(i)->clickLayer();
        const StaffClickBar& b = l->inputs().bar;
        return view.mapFromScene(l->mapToScene(QPointF(b.xOf(beat) + dx, b.middleY - step * 4.5)));
    }
    void hover(QPoint at, Qt::KeyboardModifiers mods = {}) {
        QMouseEvent move(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         mods);
        QApplication::sendEvent(view.viewport(), &move);
    }
    void key(Qt::Key k, bool press) {
        const Qt::KeyboardModifier m = k == Qt::Key_Alt ? Qt::AltModifier : Qt::ShiftModifier;
        QKeyEvent e(press ? QEvent::KeyPress : QEvent::KeyRelease, k, press ? m : Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &e);
    }
    // The bar with a margin for the hint and the arcs, as the scene draws it now.
    QImage tile(int i) const {
        const QRectF r = bar(i)->sceneBoundingRect().adjusted(-10, -10, 120, 40);
        QImage image(r.size().toSize(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        page->scene()->render(&p, QRectF(QPointF(), r.size()), r);
        return image;
    }
};

// Tiles side by side in rows of `perRow`.
QImage sheetOf(const QList<QImage>& tiles, int perRow) {
    int w = 0, h = 0;
    for (const QImage& t : tiles) {
        w = std::max(w, t.width());
        h = std::max(h, t.height());
    }
    const int rows = (int(tiles.size()) + perRow - 1) / perRow;
    QImage out(w * perRow, h * rows, QImage::Format_ARGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    for (int k = 0; k < tiles.size(); ++k)
        p.drawImage(QPoint((k % perRow) * w, (k / perRow) * h), tiles[k]);
    return out;
}

} // namespace

TEST(StaffClickImages, EveryPreviewLayerAndVerdictArc) {
    const auto tie = BowToNext::tie;
    // Bar 0: C7 over an empty staff; bar 1: notes for the arcs; bar 2: a tied pair; bar 3: the last note.
    ClickStage st({Bar::make({.chordBars = {chordAt("C7", 0, 4)}}),
                   Bar::make({.notes = {test::note(0, 0.5, 64), test::note(0.5, 0.5, 64),
                                        test::note(1, 1, 67), test::note(2, 1, 69), test::note(3, 1, 64)}}),
                   Bar::make({.notes = {test::note(0, 2, 72, tie), test::note(2, 2, 72)}}),
                   Bar::make({.notes = {test::note(0, 4, 65)}})});
    QList<QImage> tiles;
    // The preview: a chord tone in green on the E line, then B flat on the B line, then high with ledgers.
    for (int step : {-4, 0, 8}) {
        st.hover(st.pointFor(0, 2, step));
        tiles << st.tile(0);
    }
    // Alt over a note: the red marker and the delete cursor; over empty staff under a chord: the hint.
    st.key(Qt::Key_Alt, true);
    st.hover(st.pointFor(1, 1, -2, 3), Qt::AltModifier);
    tiles << st.tile(1);
    st.hover(st.pointFor(0, 1, 0), Qt::AltModifier);
    tiles << st.tile(0);
    st.key(Qt::Key_Alt, false);
    // Shift: in one beam group (red dashes), a slur to another pitch (green), tied (solid red),
    // nothing after the last note (short red).
    st.key(Qt::Key_Shift, true);
    for (const auto& [bar, beat, step] :
         QList<std::tuple<int, double, int>>{{1, 0, -4}, {1, 1, -2}, {2, 1, 3}, {3, 1, -3}}) {
        st.hover(st.pointFor(bar, beat, step, 3), Qt::ShiftModifier);
        tiles << st.tile(bar);
    }
    st.key(Qt::Key_Shift, false);
    // Triplet entry: the badge, and the refusal where a triplet does not fit.
    st.settings.setActiveTupletRatio(3);
    st.frame(2);
    st.hover(st.pointFor(0, 3.5, 0));
    tiles << st.tile(0);
    st.settings.setActiveTupletRatio(1);
    // Note edit mode: the move icon beside the preview, and a hovered note's name.
    st.buses.tools.noteEdit.activate();
    st.frame(2);
    st.hover(st.pointFor(0, 1, 2));
    tiles << st.tile(0);
    st.hover(st.pointFor(1, 1, -2, 3));
    st.frame(2);
    tiles << st.tile(1);
    test::expectMatchesReference(sheetOf(tiles, 3), QStringLiteral("staff_click_previews"));
}

TEST(StaffClickImages, LinesWithTiesSlursAndChordBowsAcrossBarlines) {
    const auto tie = BowToNext::tie;
    const auto slur = BowToNext::slur;
    const QList<BarPtr> staffBars{
        Bar::make({.notes = {test::note(0, 2, 67), test::note(2, 2, 74, tie)}}),
        Bar::make({.notes = {test::note(0, 1, 74), test::note(1, 1.5, 64), test::note(2.5, 1.5, 60, slur)}}),
        Bar::make({.notes = {test::note(0, 2, 62), test::note(2, 2, 65, tie)}}),
        Bar::make({.notes = {test::note(0, 4, 65, tie)}}),
        Bar::make({.notes = {test::note(0, 4, 65)}}),
        Bar::make({.chordBars = {chordAt("C", 0, 2), chordAt("G7", 2, 6)}}),
        Bar::make({.chordBars = {chordAt("F", 2, 2, BowToNext::tie)}}),
        Bar::make({.chordBars = {chordAt("F", 0, 4, BowToNext::none, 0.125)}}),
    };
    QList<QImage> pages;
    for (const SongModus mode : {SongModus::modeB, SongModus::modeA}) {
        ClickStage st(staffBars, AppSettings{.showNotationInModeA = true, .globalModus = mode});
        for (const PrintModeVariant look : {PrintModeVariant::off, PrintModeVariant::formal}) {
            st.buses.printMode.setVariant(look);
            st.frame(10);
            const QRectF r(0, 0, 1300, std::min(700.0, st.page->heightPx()));
            QImage image(r.size().toSize(), QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            st.page->scene()->render(&p, QRectF(QPointF(), r.size()), r);
            pages << image;
        }
    }
    test::expectMatchesReference(sheetOf(pages, 2), QStringLiteral("cross_bar_ties_lines"));
}

TEST(StaffClickImages, ChartLinesBowBetweenChordNames) {
    ClickStage st({Bar::make({.chordBars = {chordAt("C", 0, 2), chordAt("Am7", 2, 4)}}), Bar::make({}),
                   Bar::make({.chordBars = {chordAt("F", 0, 4, BowToNext::none, 0.125)}}), Bar::make({})},
                  AppSettings{.showNotationInModeA = false, .globalModus = SongModus::modeA});
    st.buses.printMode.setVariant(PrintModeVariant::formal);
    st.frame(10);
    const QRectF r(0, 0, 1300, 420);
    QImage image(r.size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    st.page->scene()->render(&p, QRectF(QPointF(), r.size()), r);
    test::expectMatchesReference(image, QStringLiteral("chord_name_bows_print"));
}

} // namespace cv
