// The pointer tools on a real page: the volta tool's drag over bar middles with its messages and
// commits, the section and marker tools, which tool ends which through the song-tools requests,
// the cursor glyphs (pictures of each) and their absence from every captured picture of the page.

#include "page/page_fixture.h"
#include "page/page_items.h"
#include "page/page_marks.h"
#include "page/page_tools.h"
#include "page/tool_layer.h"
#include "page/view_test_support.h"

#include "model/song_builders.h"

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

struct ToolPage : ::testing::Test {
    PageFixture fx{AppSettings{.language = AppLanguage::en, .schemeName = CvSchemeName::hell}};
    QGraphicsView view{fx.page->scene()};

    void SetUp() override {
        registerTestFonts();
        view.resize(1400, 1000);
        view.show();
    }
    void show(SongPtr song) {
        fx.page->setSong(std::move(song));
        fx.frame(4);
    }
    QPoint at(QPointF scene) { return view.mapFromScene(scene); }
    void move(QPointF scene, Qt::MouseButtons buttons = Qt::NoButton) {
        const QPoint p = at(scene);
        QMouseEvent e(QEvent::MouseMove, p, view.viewport()->mapToGlobal(p), Qt::NoButton, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &e);
    }
    // A drag with the tool from one page point to another, in steps, then a frame.
    void drag(QPointF from, QPointF to) {
        move(from);
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at(from));
        for (int step = 1; step <= 5; ++step) {
            move(from + (to - from) * step / 5.0, Qt::LeftButton);
            fx.frame();
        }
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at(to));
        fx.frame(3);
    }
    void click(QPointF p) {
        move(p);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at(p));
        fx.frame(3);
    }
    QRectF barRect(int bar) { return fx.page->geometry().barRectForIdx(bar); }
    // A point inside the bar at a share of its width.
    QPointF inBar(int bar, double share) {
        const QRectF r = barRect(bar);
        return {r.left() + r.width() * share, r.center().y()};
    }
    ToolCursorItem* cursor() { return fx.page->tools().cursor(); }
    VoltaModeController& volta() { return fx.buses.tools.volta; }
    const std::optional<QString>& status() { return fx.page->tools().state().voltaToolStatus; }
};

} // namespace

TEST_F(ToolPage, VoltaToolDrawsBothEndingsWithTheAutomaticRepeatEnd) {
    const SongPtr start = songOf(plainBars(10));
    show(start);
    volta().activate();
    fx.frame(2);
    ASSERT_EQ(fx.page->tools().active(), PageTools::Active::volta);
    // From bar 3 to just short of bar 5's middle: 3..4.
    drag(inBar(3, 0.3), inBar(5, 0.4));
    EXPECT_EQ(volta().state(), VoltaModeState::settingVolta2);
    EXPECT_EQ(volta().volta1Start(), 3);
    EXPECT_EQ(volta().volta1End(), 4);
    EXPECT_EQ(fx.page->song()->bars[4]->endBarline, Barline::repeatEnd);
    EXPECT_EQ(status(), QStringLiteral("Repeat barline added automatically at bar 5."));
    ASSERT_TRUE(cursor()->glyph().has_value());
    EXPECT_EQ(cursor()->glyph()->voltaNumber, 2);
    EXPECT_EQ(cursor()->status(), status());

    // The second ending over 5..6, past bar 6's middle.
    drag(inBar(5, 0.2), inBar(6, 0.6));
    EXPECT_EQ(volta().state(), VoltaModeState::idle);
    EXPECT_FALSE(status().has_value());
    const Song& s = *fx.page->song();
    ASSERT_EQ(s.voltaPairs.size(), 1);
    const VoltaPair& pair = *s.voltaPairs[0];
    EXPECT_EQ(pair.endings[0]->firstBar, 3);
    EXPECT_EQ(pair.endings[0]->lastBar, 4);
    EXPECT_EQ(pair.endings[1]->firstBar, 5);
    EXPECT_EQ(pair.endings[1]->lastBar, 6);
    EXPECT_EQ(pair.endings[0]->passes, QList<int>{1});
    EXPECT_EQ(pair.endings[1]->passes, QList<int>{2});
    EXPECT_EQ(s.bars[6]->endBarline, Barline::doubleBarline);
    // The tool's layer goes with the tool.
    EXPECT_EQ(fx.page->tools().active(), PageTools::Active::none);
    EXPECT_FALSE(fx.page->tools().layer()->isVisible());
    // Two commits, two undo steps back to the start.
    EXPECT_EQ(fx.page->document().undoStack().size(), 2);
    fx.page->document().undo();
    fx.page->document().undo();
    EXPECT_EQ(fx.page->song(), start);
}

TEST_F(ToolPage, VoltaToolRefusalsKeepTheModeAndShowTheirText) {
    show(songOf(barsWith(10, {{5, {.hidden = true}}})));
    volta().activate();
    fx.frame(2);
    // A first ending on the last bar has no bar for the second.
    drag(inBar(8, 0.3), inBar(9, 0.7));
    EXPECT_EQ(volta().state(), VoltaModeState::settingVolta1);
    EXPECT_EQ(status(), QStringLiteral("Volta 1 needs at least one following bar for Volta 2."));
    // A press clears the message, even one that misses every bar.
    move(QPointF(600, 5));
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at(QPointF(600, 5)));
    EXPECT_FALSE(status().has_value());
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at(QPointF(600, 5)));
    fx.frame(2);
    EXPECT_EQ(volta().state(), VoltaModeState::settingVolta1);

    drag(inBar(3, 0.3), inBar(4, 0.7));
    ASSERT_EQ(volta().state(), VoltaModeState::settingVolta2);
    // Bar index 5 is hidden: the second ending must start at index 6 (bar 7).
    drag(inBar(4, 0.3), inBar(7, 0.7));
    EXPECT_EQ(volta().state(), VoltaModeState::settingVolta2);
    EXPECT_EQ(status(), QStringLiteral("Volta 2 must start directly after Volta 1 (bar 7)."));
    EXPECT_TRUE(fx.page->song()->voltaPairs.isEmpty());
}

TEST_F(ToolPage, VoltaToolPreviewFollowsTheRangeWithoutRebuildingOnEveryMove) {
    show(songOf(plainBars(10)));
    volta().activate();
    fx.frame(2);
    move(inBar(2, 0.3));
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at(inBar(2, 0.3)));
    fx.frame(2);
    const int builds = fx.page->buildCount();
    // Moving inside the same range changes nothing but the cursor.
    for (const double share : {0.35, 0.4, 0.45})
        move(inBar(2, share), Qt::LeftButton);
    fx.frame(2);
    EXPECT_EQ(fx.page->buildCount(), builds);
    move(inBar(3, 0.7), Qt::LeftButton);
    fx.frame(2);
    EXPECT_EQ(fx.page->tools().voltaPreviewSpan(), (VoltaPreviewSpan{2, 3, 1}));
    VoltaStrip* strip = fx.page->items().lines[0].view->voltaStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->inputs().preview, (VoltaPreviewSpan{2, 3, 1}));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at(inBar(3, 0.7)));
    fx.frame(2);
}

TEST_F(ToolPage, CursorsNeverAppearInAPictureOfThePage) {
    show(songOf(plainBars(8)));
    fx.buses.tools.marker.activate(MarkerKind::segno);
    fx.frame(2);
    const QPointF p(600, 40); // above the first line's bars: plain paper
    move(p);
    fx.frame();
    ASSERT_TRUE(cursor()->isVisible());
    ASSERT_EQ(cursor()->pos(), p);
    const auto darkInk = [](const QImage& image, QRect r) {
        int dark = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (image.pixelColor(x, y).lightness() < 128) ++dark;
        return dark;
    };
    // On screen the glyph stands at the pointer...
    const QImage screen = view.viewport()->grab().toImage();
    const QPoint v = at(p);
    EXPECT_GT(darkInk(screen, QRect(v - QPoint(12, 18), QSize(24, 36))), 20);
    // ...but a picture rendered from the page (print capture, PDF) never shows it, in either look.
    for (const PrintModeVariant look : {PrintModeVariant::off, PrintModeVariant::formal}) {
        fx.buses.printMode.setVariant(look);
        fx.frame(3);
        QImage picture(1300, 200, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        fx.page->scene()->render(&painter, QRectF(0, 0, 1300, 200), QRectF(0, 0, 1300, 200));
        painter.end();
        EXPECT_EQ(darkInk(picture, QRect(QPoint(588, 22), QSize(24, 36))), 0);
        // Nor does the view's own render into a picture.
        QImage viewPicture(view.viewport()->size(), QImage::Format_ARGB32);
        viewPicture.fill(Qt::white);
        QPainter viewPainter(&viewPicture);
        view.render(&viewPainter);
        viewPainter.end();
        EXPECT_EQ(darkInk(viewPicture, QRect(v - QPoint(12, 18), QSize(24, 36))), 0);
    }
}

TEST_F(ToolPage, SectionToolPlacesItsLabelOrEndsOutsideEveryBar) {
    show(songOf(plainBars(8)));
    fx.buses.tools.section.activate(QStringLiteral("Chorus"));
    fx.frame(2);
    move(inBar(2, 0.5));
    ASSERT_TRUE(cursor()->glyph().has_value());
    EXPECT_EQ(cursor()->glyph()->sectionText, QStringLiteral("Chorus"));
    // 30 above the bar row is still the bar (the band reaches 37 up).
    const QRectF r = barRect(2);
    click(QPointF(r.center().x(), r.top() - 30));
    EXPECT_EQ(fx.page->song()->bars[2]->sectionLabel, QStringLiteral("Chorus"));
    EXPECT_EQ(fx.buses.tools.section.state(), SectionModeState::idle);

    fx.buses.tools.section.activate(QStringLiteral("B"));
    fx.frame(2);
    const SongPtr before = fx.page->song();
    click(QPointF(600, 2));
    EXPECT_EQ(fx.page->song(), before);
    EXPECT_EQ(fx.buses.tools.section.state(), SectionModeState::idle);
}

TEST_F(ToolPage, MarkerToolPlacesOrStaysOrOpensTheTimeSignatureDialog) {
    show(songOf(plainBars(8)));
    MarkerPlaceController& marker = fx.buses.tools.marker;
    marker.activate(MarkerKind::coda);
    fx.frame(2);
    click(QPointF(600, 2)); // no bar: the tool stays
    EXPECT_EQ(marker.state(), MarkerPlaceState::placing);
    click(inBar(5, 0.5));
    EXPECT_TRUE(fx.page->song()->bars[5]->codaMarker);
    EXPECT_EQ(marker.state(), MarkerPlaceState::idle);
    EXPECT_EQ(fx.page->marks().state().lastPlacedMarker, (MarkerRef{5, MarkerKind::coda}));

    marker.activate(MarkerKind::wdhEnd);
    fx.frame(2);
    click(inBar(2, 0.5));
    EXPECT_EQ(fx.page->song()->bars[2]->endBarline, Barline::repeatEnd);
    EXPECT_EQ(marker.lastRepeatKind(), MarkerKind::wdhEnd);

    std::optional<int> dialogFor;
    fx.page->tools().openTimeSigDialog = [&](int bar) { dialogFor = bar; };
    marker.activate(MarkerKind::timeSig);
    fx.frame(2);
    const SongPtr before = fx.page->song();
    click(inBar(6, 0.5));
    EXPECT_EQ(dialogFor, 6);
    EXPECT_EQ(marker.state(), MarkerPlaceState::idle);
    EXPECT_EQ(fx.page->song(), before);
}

TEST_F(ToolPage, SongToolRequestsForCutModeAndTheTextTool) {
    show(songOf(plainBars(8)));
    TabBuses& b = fx.buses;
    b.tools.volta.activate();
    b.tools.noteEdit.activate();
    b.songTools.request(SongToolAction::scissors);
    EXPECT_FALSE(b.songTools.pending().has_value());
    EXPECT_TRUE(b.tools.cut.active());
    EXPECT_EQ(b.tools.volta.state(), VoltaModeState::idle);
    EXPECT_FALSE(b.tools.noteEdit.active());

    b.tools.noteEdit.activate();
    b.songTools.request(SongToolAction::text);
    EXPECT_TRUE(b.tools.text.active());
    EXPECT_FALSE(b.tools.cut.active());
    EXPECT_TRUE(b.tools.noteEdit.active());
    b.songTools.request(SongToolAction::text);
    EXPECT_FALSE(b.tools.text.active());

    // Requests of the song toolbar stay on the bus.
    b.songTools.request(SongToolAction::segno);
    EXPECT_EQ(b.songTools.pending(), SongToolAction::segno);
}

TEST_F(ToolPage, NoToolLayerInNoteEditMode) {
    show(songOf(plainBars(8)));
    fx.buses.tools.marker.activate(MarkerKind::segno);
    fx.buses.tools.noteEdit.activate();
    fx.frame(2);
    EXPECT_EQ(fx.page->tools().active(), PageTools::Active::none);
    EXPECT_FALSE(fx.page->tools().layer() && fx.page->tools().layer()->isVisible());
}

TEST(ToolCursorGlyphs, EveryGlyph) {
    registerTestFonts();
    QList<ToolCursorGlyph> glyphs;
    glyphs << ToolCursorGlyph{.kind = ToolCursorGlyph::Kind::volta, .voltaNumber = 1}
           << ToolCursorGlyph{.kind = ToolCursorGlyph::Kind::volta, .voltaNumber = 2};
    for (int k = 0; k <= int(MarkerKind::timeSig); ++k)
        glyphs << ToolCursorGlyph{.kind = ToolCursorGlyph::Kind::marker, .marker = MarkerKind(k)};
    glyphs << ToolCursorGlyph{.kind = ToolCursorGlyph::Kind::section, .sectionText = QStringLiteral("Chorus")}
           << ToolCursorGlyph{.kind = ToolCursorGlyph::Kind::freeText};
    // Six glyphs a row, each centred in a cell of 150 x 70.
    const int columns = 6;
    const int rows = int((glyphs.size() + columns - 1) / columns);
    QImage image(columns * 150, rows * 70, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int i = 0; i < glyphs.size(); ++i) {
        const QSizeF size = toolCursorSize(glyphs[i]);
        EXPECT_GT(size.width(), 0) << i;
        EXPECT_GT(size.height(), 0) << i;
        paintToolCursor(p, glyphs[i], QPointF(75 + 150 * (i % columns), 35 + 70 * (i / columns)));
    }
    // The repeat sign on both sides has no marker kind of its own; its glyph in the free cell.
    const int last = int(glyphs.size());
    const QSizeF both = wdhCursorSize(0);
    EXPECT_EQ(both, QSizeF(30, 32));
    paintWdhCursor(p, QPointF(75 + 150 * (last % columns), 35 + 70 * (last / columns)) - QPointF(15, 16), 0);
    p.end();
    expectMatchesReference(image, QStringLiteral("tool_cursors"));
    // Looked at closely: the repeat signs, four times their size.
    QImage signs(3 * 40 * 4, 40 * 4, QImage::Format_ARGB32);
    signs.fill(Qt::white);
    QPainter q(&signs);
    q.scale(4, 4);
    for (int direction = -1; direction <= 1; ++direction)
        paintWdhCursor(q, QPointF(5 + 40 * (direction + 1), 4), direction);
    q.end();
    expectMatchesReference(signs, QStringLiteral("tool_cursor_repeat_signs"));
}

TEST(ToolCursorStatus, TheStatusBoxStaysInsideThePage) {
    registerTestFonts();
    ToolCursorItem item;
    const ToolCursorGlyph glyph{.kind = ToolCursorGlyph::Kind::volta, .voltaNumber = 1};
    struct Case {
        double pointerX;
        double left;
    };
    // 6 right of the pointer, but never past the page's right edge or left of its left edge.
    const Case cases[] = {{100, 106}, {1014, 1020}, {1100, 1020}, {1290, 1020}, {-50, 0}};
    for (const Case& c : cases) {
        item.show(glyph, QPointF(c.pointerX, 300),
                  QStringLiteral("Volta 2 must start directly after Volta 1 (bar 7)."), 1300);
        EXPECT_DOUBLE_EQ(item.statusTopLeft().x(), c.left) << c.pointerX;
        EXPECT_DOUBLE_EQ(item.statusTopLeft().y(), 328);
    }
    // Without a pointer nothing shows.
    item.show(glyph, std::nullopt, QStringLiteral("x"), 1300);
    EXPECT_FALSE(item.isVisible());
    EXPECT_FALSE(item.status().has_value());
}
