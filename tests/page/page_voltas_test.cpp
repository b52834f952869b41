// Volta brackets on a real page: pictures on screen and in print, the colours of refused, hovered
// and selected pairs, and the resize drag on the real view at two zooms with one undo step per drag.

#include "page/page_fixture.h"
#include "page/page_items.h"
#include "page/page_tools.h"
#include "page/system_view.h"
#include "page/view_test_support.h"

#include "model/song_builders.h"
#include "theme/cv_colors.h"
#include "widgets/text_paint.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// Scene units map one to one to image pixels, so a position in the picture is an offset from the
// top left of `area`. The white fill gives unpainted places full lightness, which the searches for
// dark pixels below rely on.
QImage renderScene(PageParts& page, QRectF area) {
    QImage image(area.size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    page.scene()->render(&p, QRectF(QPointF(0, 0), area.size()), area);
    return image;
}

// Twelve bars in three lines of four: a pair over 1..2 / 3 that goes on as 4..5 after the line
// break, and a pair with stated passes over 9 / 10.
SongPtr voltaSong() {
    // Bars count from 0, so the lines hold 0..3, 4..7 and 8..11. A repeat end closes each first
    // ending (bars 2 and 9), and a double barline closes each last one (bars 5 and 10).
    QList<BarPtr> bars = barsWith(12, {{2, {.endBarline = Barline::repeatEnd}},
                                       {5, {.endBarline = Barline::doubleBarline}},
                                       {9, {.endBarline = Barline::repeatEnd}},
                                       {10, {.endBarline = Barline::doubleBarline}}});
    // The four numbers are the first and last bars of the two endings. The second ending has a
    // second segment because bar 3 is the last of its line and the ending runs on to bar 5.
    const VoltaPairPtr a = VoltaPair::make(1, 2, 3, 3, {.volta2FirstBar2 = 4, .volta2LastBar2 = 5});
    const VoltaPairPtr b = voltaGroup({{9, 9, {}, {}, {1, 2}}, {10, 10, {}, {}, {3}}});
    return songOf(bars, {.voltaPairs = {a, b}});
}

struct VoltaPage : ::testing::Test {
    PageFixture fx{AppSettings{.schemeName = CvSchemeName::hell}};
    void SetUp() override { registerTestFonts(); }
    void show(SongPtr song) {
        fx.page->setSong(std::move(song));
        fx.frame(4);
    }
    // Null for a line without voltas. The line itself must exist, since the index is not checked.
    VoltaStrip* stripOf(int line) { return fx.page->items().lines[std::size_t(line)].view->voltaStrip(); }
    // A point on the bracket line of the run of ending `number` of `pair` in `line`.
    QPointF onBracket(int line, const VoltaPairPtr& pair, int number, double fromLeft = 20) {
        VoltaStrip* strip = stripOf(line);
        const VoltaRunPlace place = voltaRunPlace(
            *pair->endings[number - 1], *voltaRunInLine(*pair, number, strip->line()), strip->line());
        return strip->mapToScene(QPointF(place.left + fromLeft, strip->inputs().print ? 10 : 13));
    }
    // A point 6 px inside the right end of the run, where a press starts a resize. It has the same
    // precondition as `onBracket`: the ending must have a run in this line.
    QPointF resizeZone(int line, const VoltaPairPtr& pair, int number) {
        VoltaStrip* strip = stripOf(line);
        const VoltaRunPlace place = voltaRunPlace(
            *pair->endings[number - 1], *voltaRunInLine(*pair, number, strip->line()), strip->line());
        return strip->mapToScene(QPointF(place.right - 6, 8));
    }
    // Draws the scene itself and not a view, so a view's zoom has no effect on the colour read.
    // The patch reaches about 2 px to each side of the point, which forgives small offsets of the
    // line; a patch without ink gives white.
    QColor inkAt(QPointF scenePoint) {
        const QImage image = renderScene(*fx.page, QRectF(scenePoint - QPointF(2, 2), QSizeF(5, 5)));
        // The darkest pixel of the small patch: the line, not the paper beside it.
        QColor darkest = Qt::white;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).lightness() < darkest.lightness())
                    darkest = image.pixelColor(x, y);
        return darkest;
    }
};

// Antialiasing blends a thin line with the paper, so each channel may be off by up to 39. For the
// ink 0x1A, which is 26, a channel passes up to 65. Alpha is not compared.
bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

} // namespace

TEST_F(VoltaPage, BracketsOnScreenAndInPrint) {
    show(voltaSong());
    for (const PrintModeVariant look : {PrintModeVariant::off, PrintModeVariant::formal}) {
        fx.buses.printMode.setVariant(look);
        fx.frame(4);
        const PageGeometry g = fx.page->geometry();
        const QRectF area(0, 0, 1300, g.lineTopY(3));
        expectMatchesReference(renderScene(*fx.page, area), look == PrintModeVariant::off
                                                                ? QStringLiteral("voltas_screen")
                                                                : QStringLiteral("voltas_print"));
    }
}

TEST_F(VoltaPage, StripsStandOnlyOverLinesWithVoltas) {
    show(voltaSong());
    ASSERT_EQ(fx.page->items().lines.size(), 3u);
    EXPECT_NE(stripOf(0), nullptr);
    EXPECT_NE(stripOf(1), nullptr);
    EXPECT_NE(stripOf(2), nullptr);
    EXPECT_TRUE(fx.page->items().lines[1].view->voltaAtRowStart());
    EXPECT_FALSE(fx.page->items().lines[0].view->voltaAtRowStart());
    // The same page gets a song without voltas, so strips that stood before have to go.
    show(songOf(plainBars(8)));
    EXPECT_EQ(stripOf(0), nullptr);
    EXPECT_EQ(stripOf(1), nullptr);
}

TEST_F(VoltaPage, ColoursOfRefusedHoveredAndSelectedPairs) {
    const SongPtr song = voltaSong();
    show(song);
    // The very object the song holds, not an equal copy; selection and refusal below are both set
    // with this pointer.
    const VoltaPairPtr a = song->voltaPairs[0];
    const QColor ink = QColor::fromRgba(0xFF1A1A1A);
    EXPECT_TRUE(near(inkAt(onBracket(0, a, 1)), ink));

    EditOutcome select;
    select.selection = [a](Selection& s, const Song&) { s.volta = a; };
    fx.page->applyOutcome(select);
    fx.frame(2);
    EXPECT_TRUE(near(inkAt(onBracket(0, a, 1)), CvColors::accent()));
    // The continuation on the next line takes the pair's colour too.
    EXPECT_TRUE(near(inkAt(onBracket(1, a, 2)), CvColors::accent()));

    // The state is written directly, so the page has to be told to build again. The pair is still
    // selected here, so the check also shows that the refused colour wins over the selected one.
    fx.page->tools().state().refusedVolta = a;
    fx.page->markNeedsBuild();
    fx.frame(2);
    EXPECT_TRUE(near(inkAt(onBracket(0, a, 1)), CvColors::danger()));

    // The pair is still both selected and refused, yet print draws it in plain ink.
    fx.buses.printMode.setVariant(PrintModeVariant::formal);
    fx.frame(4);
    EXPECT_TRUE(near(inkAt(onBracket(0, a, 1)), ink));
}

TEST_F(VoltaPage, HoverColoursThePairAndTheResizeZoneShowsTheResizeCursor) {
    const SongPtr song = voltaSong();
    show(song);
    QGraphicsView view(fx.page->scene());
    view.resize(1400, 900);
    view.show();
    const VoltaPairPtr b = song->voltaPairs[1];
    // Sends a move without buttons through the viewport, so the scene finds the hovered item as it
    // does for a real pointer. `sendEvent` returns after delivery, so the strip can be checked at
    // once.
    const auto hover = [&](QPointF scene) {
        const QPoint at = view.mapFromScene(scene);
        QMouseEvent move(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
    };
    VoltaStrip* strip = stripOf(2);
    hover(onBracket(2, b, 1, 30) + QPointF(0, -4));
    EXPECT_EQ(strip->hoverZone(), VoltaHoverZone::move);
    EXPECT_EQ(strip->hoveredPair(), b);
    // No frame runs between the move and this reading: the strip must take the hover colour
    // without waiting for a page build.
    EXPECT_TRUE(near(inkAt(onBracket(2, b, 1)), CvColors::accent()));
    EXPECT_FALSE(strip->hasCursor());
    hover(resizeZone(2, b, 2));
    EXPECT_EQ(strip->hoverZone(), VoltaHoverZone::resize);
    EXPECT_EQ(strip->cursor().shape(), Qt::SizeHorCursor);
    hover(QPointF(600, 5));
    EXPECT_EQ(strip->hoverZone(), VoltaHoverZone::none);
    EXPECT_TRUE(near(inkAt(onBracket(2, b, 1)), QColor::fromRgba(0xFF1A1A1A)));
}

namespace {

// A pair's bar numbers as plain values, so that a whole result is compared in one check. The `2b`
// fields are empty when the last ending has no second segment.
struct Bars {
    int f1, l1, f2, l2;
    std::optional<int> f2b, l2b;
    friend bool operator==(const Bars&, const Bars&) = default;
};

// Leaves out a second segment of the first ending, so a case that splits that ending would need
// more fields here.
Bars barsOf(const VoltaPair& p) {
    return {p.endings[0]->firstBar,    p.endings[0]->lastBar,       p.endings.last()->firstBar,
            p.endings.last()->lastBar, p.endings.last()->firstBar2, p.endings.last()->lastBar2};
}

} // namespace

TEST_F(VoltaPage, ResizeDragTableOnTheRealViewAtTwoZooms) {
    struct Case {
        const char* name;
        VoltaPairPtr pair;
        QList<std::pair<int, Bar::Changes>> barChanges;
        int ending;
        int targetBar;            // the pointer ends over this bar's row
        std::optional<Bars> want; // none: refused, the song stays
        QList<std::pair<int, Barline>> barlines;
    };
    const Case cases[] = {
        {"first ending one bar longer, the second follows",
         VoltaPair::make(0, 1, 2, 2),
         {{1, {.endBarline = Barline::repeatEnd}}, {2, {.endBarline = Barline::doubleBarline}}},
         1,
         2,
         Bars{0, 2, 3, 3, {}, {}},
         {{1, Barline::normal}, {2, Barline::repeatEnd}, {3, Barline::doubleBarline}}},
        {"second ending into the next line is split at the line's end",
         VoltaPair::make(0, 1, 2, 2),
         {{1, {.endBarline = Barline::repeatEnd}}, {2, {.endBarline = Barline::doubleBarline}}},
         2,
         5,
         Bars{0, 1, 2, 3, 4, 5},
         {{1, Barline::repeatEnd}, {2, Barline::normal}, {5, Barline::doubleBarline}}},
        {"a single ending is refused", voltaGroup({{1, 2, {}, {}, {1}}}), {}, 1, 3, std::nullopt, {}},
    };
    for (const double zoom : {1.0, 2.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at zoom " + std::to_string(zoom));
            const SongPtr song = songOf(barsWith(12, c.barChanges), {.voltaPairs = {c.pair}});
            show(song);
            // Keeps anything recorded while the song was set out of the undo count taken after the
            // drag.
            fx.page->document().clearHistory();
            QGraphicsView view(fx.page->scene());
            view.scale(zoom, zoom);
            // The view grows with the zoom and so shows the same stretch of the scene. All points
            // are given in scene units and mapped by the view, so both zooms must give the same
            // bars.
            view.resize(int(1320 * zoom), int(800 * zoom));
            view.show();
            // Taken once before the press, because the bracket's end may move while the drag goes
            // on.
            const QPointF from = resizeZone(0, c.pair, c.ending);
            const QRectF target = fx.page->geometry().barRectForIdx(c.targetBar);
            QTest::mousePress(view.viewport(), Qt::LeftButton, {}, view.mapFromScene(from));
            ASSERT_TRUE(stripOf(0)->dragging());
            // Four equal steps, the last one on the centre of the target bar. The frame after each
            // step lets the page build again in mid-drag, which the drag has to survive.
            for (int step = 1; step <= 4; ++step) {
                const QPointF to = from + (target.center() - from) * step / 4.0;
                const QPoint at = view.mapFromScene(to);
                // A move names no button as its cause but lists the left one as held; without that
                // it would count as a hover and not as part of the drag.
                QMouseEvent move(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton,
                                 Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(view.viewport(), &move);
                fx.frame(2);
            }
            if (!c.want) {
                // Checked before the release, since the refusal mark must be gone after it.
                EXPECT_TRUE(near(inkAt(onBracket(0, c.pair, 1)), CvColors::danger()));
            }
            QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, view.mapFromScene(target.center()));
            fx.frame(2);
            EXPECT_FALSE(fx.page->tools().state().refusedVolta);
            const Song& now = *fx.page->song();
            ASSERT_EQ(now.voltaPairs.size(), 1);
            if (c.want) {
                EXPECT_EQ(barsOf(*now.voltaPairs[0]), *c.want);
                for (const auto& [bar, line] : c.barlines)
                    EXPECT_EQ(now.bars[bar]->endBarline, line) << "bar " << bar;
            } else {
                // Compares pointers: a refused drag leaves the very same song in place, not an
                // equal one.
                EXPECT_EQ(fx.page->song(), song);
                EXPECT_TRUE(near(inkAt(onBracket(0, c.pair, 1)), QColor::fromRgba(0xFF1A1A1A)));
            }
            // The whole drag is one undo step.
            EXPECT_EQ(fx.page->document().undoStack().size(), 1);
            fx.page->document().undo();
            EXPECT_EQ(fx.page->song(), song);
        }
    }
}

TEST_F(VoltaPage, ResizingKeepsEachEndingsPasses) {
    const VoltaPairPtr pair = voltaGroup({{0, 1, {}, {}, {1, 2}}, {2, 2, {}, {}, {3}}});
    show(songOf(barsWith(12, {{1, {.endBarline = Barline::repeatEnd}}}), {.voltaPairs = {pair}}));
    VoltaStrip* strip = stripOf(0);
    // Calls the strip's callback directly, with the old pair and its replacement, in which the
    // second ending grows from 2..2 to 2..3. The returned pair must be the object now in the song.
    const VoltaPairPtr installed =
        strip->inputs().onVoltaChanged(pair, voltaGroup({{0, 1, {}, {}, {1, 2}}, {2, 3, {}, {}, {3}}}));
    ASSERT_TRUE(installed);
    EXPECT_EQ(fx.page->song()->voltaPairs[0], installed);
    EXPECT_EQ(installed->endings[0]->passes, (QList<int>{1, 2}));
    EXPECT_EQ(installed->endings[1]->passes, (QList<int>{3}));
}

// The bar-number strip of a line whose first bar opens an ending, whichever ending or segment it is,
// reaches 4 px out to the left and leaves a wider gap behind the number.
TEST_F(VoltaPage, TheNumberStripMakesRoomForAnEndingThatOpensTheLine) {
    const struct {
        const char* what;
        VoltaPairPtr pair;
        bool atStart;
    } cases[] = {
        {"first ending", VoltaPair::make(4, 5, 6, 6), true},
        {"second ending", VoltaPair::make(2, 3, 4, 5), true},
        {"first ending's second segment",
         VoltaPair::make(2, 3, 6, 6, {.volta1FirstBar2 = 4, .volta1LastBar2 = 5}), true},
        {"second ending's second segment",
         VoltaPair::make(1, 1, 2, 3, {.volta2FirstBar2 = 4, .volta2LastBar2 = 5}), true},
        {"endings later in the line", VoltaPair::make(5, 5, 6, 6), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        show(songOf(plainBars(12), {.barsPerLine = 4, .voltaPairs = {c.pair}}));
        ASSERT_GE(fx.page->items().lines.size(), 2u);
        SystemView* line = fx.page->items().lines[1].view;
        EXPECT_EQ(line->voltaAtRowStart(), c.atStart);
        const NumberStripBox strip = line->numberStrip();
        const double width = line->boundingRect().width();
        // Bar 4 counted from 0 is shown as 5. The size and weight must equal those the strip uses,
        // or the sum for `contentRight` below fails.
        const double numberWidth =
            textWidth(QStringLiteral("5"), {.size = 9, .lineHeight = 1.0, .weight = 500});
        EXPECT_DOUBLE_EQ(strip.left, c.atStart ? -4 : 0);
        // The box keeps its width and only shifts by 4 px. With an ending at the start the number
        // begins at -4 + 7 = 3 and the content ends 28 px behind it; otherwise it begins at 7 and
        // the content ends 12 px behind it.
        EXPECT_DOUBLE_EQ(strip.right, c.atStart ? width - 4 : width);
        EXPECT_DOUBLE_EQ(strip.numberLeft, strip.left + 2 + 5);
        EXPECT_DOUBLE_EQ(strip.contentRight, strip.numberLeft + numberWidth + (c.atStart ? 26 : 10) + 2);

        // The number is painted where the strip puts it: its first inked column (the strip's middle
        // rows, clear of the ending's hook just above it).
        const QPointF origin = line->mapToScene(QPointF(0, line->layout().aboveRow + 3));
        // The picture starts at the line's own x = 0, so a column number compares directly with
        // `numberLeft`.
        const QImage image = renderScene(*fx.page, QRectF(origin, QSizeF(30, 11)));
        int firstInk = -1;
        // Goes column by column from the left. The `break` leaves only the inner loop; the test on
        // `firstInk` ends the outer one. If no pixel is dark enough it stays -1, which the
        // assertion below catches.
        for (int x = 0; x < image.width() && firstInk < 0; ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixelColor(x, y).lightness() < 160) {
                    firstInk = x;
                    break;
                }
        ASSERT_GE(firstInk, 0);
        // The tolerance covers the blank edge inside the glyph and its antialiased rim.
        EXPECT_NEAR(firstInk, strip.numberLeft, 1.5);
    }
}

TEST_F(VoltaPage, ALineThatOpensWithAnEnding) {
    show(songOf(plainBars(8), {.barsPerLine = 4, .voltaPairs = {VoltaPair::make(2, 3, 4, 5)}}));
    const SystemView* line = fx.page->items().lines[1].view;
    ASSERT_TRUE(line->voltaAtRowStart());
    // Starts 12 px left of the line so that the 4 px overhang of the number strip is in the
    // picture.
    const QPointF origin = line->mapToScene(QPointF(-12, 0));
    expectMatchesReference(renderScene(*fx.page, QRectF(origin, QSizeF(420, line->boundingRect().height()))),
                           QStringLiteral("volta_line_start"));
}
