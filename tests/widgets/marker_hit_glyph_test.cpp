/*
 * Drives a marker's hit area with synthetic mouse and hover events and checks what it tells its
 * host and how it looks. The fixture holds the window, a timer source moved by hand and a host
 * that logs its calls; a test builds a glyph wired to all three, sends events and compares the
 * log. How far the timers advance before the release decides whether a press ends as a tap or a
 * drag.
 */
#include "theme/cv_colors.h"
#include "widgets/marker_hit_glyph.h"
#include "widgets/widget_test_app.h"

#include <QTest>

using namespace cv;
using namespace std::chrono_literals;

namespace {

struct Calls : MarkerHost {
    QStringList log;
    std::vector<QPointF> movements;
    bool withHover = true;
    void markerTap(int bar, MarkerKind) override { log << QStringLiteral("tap %1").arg(bar); }
    void showMarkerContextMenu(int bar, MarkerKind, QPoint at) override {
        log << QStringLiteral("menu %1 at %2,%3").arg(bar).arg(at.x()).arg(at.y());
    }
    void markerDragStart(int bar, MarkerKind) override { log << QStringLiteral("start %1").arg(bar); }
    // Each entry is the movement since the previous one, not a position, and it stays out of the
    // log.
    void markerDragUpdate(int, MarkerKind, QPointF m) override { movements.push_back(m); }
    void markerDragEnd(int bar, MarkerKind) override { log << QStringLiteral("end %1").arg(bar); }
    void markerHoverChanged(int bar, MarkerKind kind, bool on) override {
        if (withHover) log << QStringLiteral("hover %1 %2 %3").arg(bar).arg(int(kind)).arg(on);
    }
};

class MarkerHitGlyphTest : public ::testing::Test {
  public:
    std::unique_ptr<MarkerHitGlyph> make(bool selected = false, bool withHover = true) {
        calls.withHover = withHover;
        auto* child = new QWidget;
        child->setFixedSize(20, 24);
        // The glyph is also a child of the window, but the returned pointer owns it: it goes at
        // the end of the test, before the window, timers and host it was given.
        auto g = std::make_unique<MarkerHitGlyph>(4, MarkerKind::segno, selected, child,
                                                  HostRef<MarkerHost>(&calls, &window), timers, &window);
        g->move(30, 40);
        g->resize(g->sizeHint());
        window.resize(200, 150);
        window.show();
        return g;
    }
    static void hover(QWidget* w, bool on) {
        if (on) {
            QEnterEvent e(QPointF(5, 5), QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)));
            QCoreApplication::sendEvent(w, &e);
        } else {
            QEvent e(QEvent::Leave);
            QCoreApplication::sendEvent(w, &e);
        }
    }

    QWidget window;
    ManualTimerSource timers;
    Calls calls;
};

TEST_F(MarkerHitGlyphTest, AShortClickTapsAndALongPressDragsWithItsMovementsAddingUp) {
    auto g = make();
    // The glyph adds 4 to the child's width and 7 to its height, so 20 by 24 becomes 24 by 31.
    EXPECT_EQ(g->size(), QSize(2 + 20 + 2, 1 + 24 + 6));
    QTest::mousePress(g.get(), Qt::LeftButton, {}, {10, 10});
    timers.advance(50ms);
    QTest::mouseRelease(g.get(), Qt::LeftButton, {}, {10, 10});
    // 150 ms have now passed since the press, more than a long press needs, so this shows that the
    // release dropped the pending drag.
    timers.advance(100ms);
    EXPECT_EQ(calls.log, QStringList{"tap 4"});

    calls.log.clear();
    QTest::mousePress(g.get(), Qt::LeftButton, {}, {10, 10});
    timers.advance(100ms);
    EXPECT_TRUE(g->dragging());
    EXPECT_EQ(g->cursor().shape(), Qt::ClosedHandCursor);
    QTest::mouseMove(g.get(), {15, 10});
    QTest::mouseMove(g.get(), {18, 10});
    QTest::mouseRelease(g.get(), Qt::LeftButton, {}, {18, 10});
    EXPECT_EQ(calls.log, (QStringList{"start 4", "end 4"}));
    // The pointer goes from x = 10 to 15 to 18, which gives steps of 5 and 3; their sum, 8, is the
    // whole way travelled.
    EXPECT_EQ(calls.movements, (std::vector<QPointF>{{5, 0}, {3, 0}}));
    EXPECT_FALSE(g->dragging());
    EXPECT_EQ(g->cursor().shape(), Qt::OpenHandCursor);
}

TEST_F(MarkerHitGlyphTest, ALongPressReleasedInPlaceStartsAndEndsWithoutUpdates) {
    auto g = make();
    QTest::mousePress(g.get(), Qt::LeftButton, {}, {10, 10});
    timers.advance(100ms);
    QTest::mouseRelease(g.get(), Qt::LeftButton, {}, {10, 10});
    EXPECT_EQ(calls.log, (QStringList{"start 4", "end 4"}));
    EXPECT_TRUE(calls.movements.empty());
}

TEST_F(MarkerHitGlyphTest, SecondaryPressOpensTheMenuAtTheWindowPosition) {
    auto g = make();
    QTest::mousePress(g.get(), Qt::RightButton, {}, {3, 7});
    // The glyph stands at (30, 40) in the window, so a press at its own (3, 7) is reported as (33,
    // 47).
    EXPECT_EQ(calls.log, QStringList{"menu 4 at 33,47"});
    // Releasing adds nothing, and leaves no button held for the tests after this one.
    QTest::mouseRelease(g.get(), Qt::RightButton, {}, {3, 7});
    EXPECT_EQ(calls.log, QStringList{"menu 4 at 33,47"});
}

TEST_F(MarkerHitGlyphTest, HoverIsToldAndARebuildForAnotherMarkerTellsTheChange) {
    auto g = make();
    hover(g.get(), true);
    hover(g.get(), true);
    // Changing the marker under the pointer logs two calls: off for marker 4, then on for marker
    // 7. The repeated enter before it logged nothing, and the leave after it names the new marker.
    g->setMarker(7, MarkerKind::coda);
    hover(g.get(), false);
    EXPECT_EQ(calls.log, (QStringList{"hover 4 0 1", "hover 4 0 0", "hover 7 1 1", "hover 7 1 0"}));
}

TEST_F(MarkerHitGlyphTest, LookOfSelectionAndHover) {
    struct Case {
        bool selected;
        bool hovered;
        bool withHoverHandler;
        QColor edge;   // at the middle of the left border
        QColor inside; // just inside the border
    };
    const QColor none(0, 0, 0, 0);
    const Case cases[] = {
        {false, false, true, none, none},
        {false, true, true, CvColors::accentBorder(), none},
        {false, true, false, CvColors::accentBorder(), none}, // markers inside a line have no hover handler
        {true, true, true, CvColors::accent(), CvColors::accentLight()},
        {true, false, true, CvColors::accent(), CvColors::accentLight()},
    };
    for (const Case& c : cases) {
        auto g = make(c.selected, c.withHoverHandler);
        hover(g.get(), c.hovered);
        QImage img(g->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        // Without the DrawWindowBackground flag the window's background is left out, so a pixel
        // the glyph does not paint keeps the transparent fill.
        g->render(&img, {}, {}, QWidget::DrawChildren);
        const QColor edge = img.pixelColor(0, g->height() / 2).toRgb();
        const QColor inside = img.pixelColor(4, g->height() / 2).toRgb();
        SCOPED_TRACE(testing::Message() << c.selected << c.hovered << c.withHoverHandler);
        EXPECT_EQ(edge.alpha() > 0, c.edge.alpha() > 0);
        if (c.edge.alpha() > 0) {
            EXPECT_NEAR(edge.blue(), c.edge.blue(), 40);
        }
        EXPECT_NEAR(inside.alpha(), c.inside.alpha(), 2);
    }
}

} // namespace
