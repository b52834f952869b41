// Help mode: which region a drop lands on (the innermost; sheet regions only inside the shown sheet),
// the marker that shows only in help mode and is dragged by tracking the pointer, the drop that ends
// help mode and opens the region's topic, a drop beside every region, and controls that keep working.
#include "dialogs/help/help_mode.h"

#include "dialogs/dialog_test_window.h"
#include "dialogs/help/help_browser.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_scope.h"

#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPushButton>

using namespace cv;
using namespace cv::test;

namespace {

// Paints nothing: the tests need only its rectangle, and its lack of pixels keeps it out of the
// compared pictures.
class RowItem : public QGraphicsObject {
  public:
    explicit RowItem(QRectF rect) : rect_(rect) {}
    QRectF boundingRect() const override { return rect_; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

  private:
    QRectF rect_;
};

// A window like the application's: a toolbar with two groups above a sheet view with one bar.
struct HelpWindow {
    // The order of the members matters: settings are built on the preferences and the scope on the
    // settings, and members are destroyed in reverse.
    MemoryPreferenceStore preferences;
    AppSettingsController settings{AppSettings{.language = AppLanguage::de}, preferences};
    AppSettingsScope scope{settings};
    HelpController help;
    HelpOutlineStore store;
    DialogWindow w;
    // The raw pointers below own nothing. Widgets belong to their Qt parents and the bars to the
    // scene or to their parent item.
    QWidget* toolbar;
    QPushButton* play;
    QWidget* loop;
    QWidget* sheetArea;
    QGraphicsView* view;
    QGraphicsScene scene;
    RowItem* bar;
    RowItem* chords;
    RowItem* farBar;
    HelpMarker* marker;

    HelpWindow() {
        w.below->hide();
        toolbar = new QWidget(&w.window);
        toolbar->setGeometry(0, 0, 900, 60);
        play = new QPushButton(QStringLiteral("Play"), toolbar);
        play->setGeometry(10, 5, 100, 50);
        loop = new QWidget(toolbar);
        loop->setGeometry(120, 5, 100, 50);
        sheetArea = new QWidget(&w.window);
        // Starts where the toolbar ends and reaches down to y = 60 + 640 = 700.
        sheetArea->setGeometry(0, 60, 900, 640);
        view = new QGraphicsView(&scene, sheetArea);
        view->setGeometry(sheetArea->rect());
        // A scroll bar would take room from the viewport and shift which scene points the view
        // shows.
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Far taller than the 640 pixel view, so that an item can lie in the scene and still be
        // out of sight.
        scene.setSceneRect(0, 0, 900, 3000);
        bar = new RowItem(QRectF(0, 0, 300, 120));
        bar->setPos(100, 100);
        scene.addItem(bar);
        chords = new RowItem(QRectF(0, 0, 300, 40));
        // As a child of the bar it covers the top 40 of the bar's 120 units, which makes a region
        // nested within a region.
        chords->setParentItem(bar);
        farBar = new RowItem(QRectF(0, 0, 300, 120));
        farBar->setPos(100, 2500); // below what the view shows
        scene.addItem(farBar);
        // The middle of a 900 by 640 area, so the view shows the top of the scene and a scene
        // point lies about 60 pixels lower in the window.
        view->centerOn(450, 320);
        // Regions overlap on purpose: the toolbar holds play and loop, the view holds the bars,
        // and a bar holds its chord row. One id may also name several regions, as the two bars do.
        help.registerArea(QStringLiteral("tt"), toolbar);
        help.registerArea(QStringLiteral("tt.play"), play);
        help.registerArea(QStringLiteral("tt.loop"), loop);
        help.registerArea(QStringLiteral("sheet"), view);
        help.registerArea(QStringLiteral("sheet.notensystem"), bar);
        help.registerArea(QStringLiteral("sheet.balken"), chords);
        help.registerArea(QStringLiteral("sheet.notensystem"), farBar);
        marker = new HelpMarker(help, scope, sheetArea, &store);
        // Children made after the window was shown show by themselves only when told.
        toolbar->show();
        sheetArea->show();
        settle();
    }
    // The centre of a region in the window.
    QPoint centreOf(QWidget* widget) const { return widget->mapTo(&w.window, widget->rect().center()); }
    // Goes from item to scene to viewport to window. The last step starts at the viewport because
    // mapFromScene answers in viewport coordinates, not in those of the view around it.
    QPoint centreOf(QGraphicsItem* item) const {
        const QPoint inView = view->mapFromScene(item->mapToScene(item->boundingRect().center()));
        return view->viewport()->mapTo(&w.window, inView);
    }
    // Drags the marker with the real mouse events it gets while it holds the pointer.
    void dragMarkerTo(QPoint inWindow) {
        // The spot within the marker where it is held.
        const QPoint grab(10, 12);
        QTest::mousePress(marker, Qt::LeftButton, {}, grab);
        for (int step = 1; step <= 4; ++step) {
            // Read anew at each step, since the marker may have moved with the pointer. Whatever
            // it did, step 4 gives from + (inWindow - from) * 4 / 4, so the last move ends exactly
            // on inWindow.
            const QPoint from = marker->mapTo(&w.window, grab);
            const QPoint at = from + (inWindow - from) * step / 4;
            // A move changes no button, hence NoButton, but reports the left one as held. The
            // local and the global position must describe the same point.
            QMouseEvent move(QEvent::MouseMove, QPointF(marker->mapFrom(&w.window, at)),
                             QPointF(w.window.mapToGlobal(at)), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(marker, &move);
        }
        // Mapped again, because the marker's own coordinates shift whenever it moves.
        QTest::mouseRelease(marker, Qt::LeftButton, {}, marker->mapFrom(&w.window, inWindow));
        settle();
    }
    // Null as long as no browser has been opened.
    HelpBrowser* browser() const { return w.window.findChild<HelpBrowser*>(QStringLiteral("HelpBrowser")); }
};

} // namespace

TEST(HelpMode, ADropLandsOnTheInnermostRegionShown) {
    HelpWindow h;
    struct Case {
        QPoint at;
        std::optional<QString> id;
    };
    const QPoint chordRow = h.centreOf(h.chords);
    // The chord row's centre is at scene y 120. 50 lower is 170: still inside the bar (100 to 220)
    // but past the chord row (100 to 140).
    const QPoint belowChords = chordRow + QPoint(0, 50);
    // The two fixed points hit only an outer region: x = 600 is right of both groups, which end at
    // 110 and 220, and x = 800 is right of the bar, which ends at 400.
    const std::vector<Case> cases{
        {h.centreOf(h.play), QStringLiteral("tt.play")},
        {h.centreOf(h.loop), QStringLiteral("tt.loop")},
        {QPoint(600, 30), QStringLiteral("tt")},
        {chordRow, QStringLiteral("sheet.balken")},
        {belowChords, QStringLiteral("sheet.notensystem")},
        {QPoint(800, 600), QStringLiteral("sheet")},
    };
    for (const Case& c : cases) {
        const auto target = helpRegionAt(h.help, &h.w.window, QPointF(c.at));
        // Stops here on a miss, since the next line reads through the optional.
        ASSERT_TRUE(target) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(target->id, c.id.value());
    }
    // The bar outside the view: not framed and no target, though it stays registered.
    int framedBars = 0;
    // Two bars share this id. Only the one in sight may be counted, so the sum is 1 and not 2.
    for (const HelpDropTarget& r : helpRegionsShown(h.help, &h.w.window))
        framedBars += r.id == QStringLiteral("sheet.notensystem");
    EXPECT_EQ(framedBars, 1);
    // A hidden region is no target: the sheet of an inactive tab.
    h.view->hide();
    // The same point gave the chord row above. With the view hidden its items go too, and the
    // widget behind it was never registered.
    EXPECT_EQ(helpRegionAt(h.help, &h.w.window, QPointF(chordRow)), std::nullopt);
}

TEST(HelpMode, TheMarkerShowsOnlyInHelpMode) {
    HelpWindow h;
    EXPECT_FALSE(h.marker->isVisible());
    // The frames exist from the start and are merely hidden, so the lookup finds them before the
    // first toggle.
    EXPECT_FALSE(h.w.window.findChild<QWidget*>(QStringLiteral("HelpFrames"))->isVisible());
    h.help.toggle();
    settle();
    EXPECT_TRUE(h.marker->isVisible());
    // Relative to the marker's parent, not to the screen.
    EXPECT_EQ(h.marker->pos(), QPoint(4, 4));
    EXPECT_TRUE(h.w.window.findChild<QWidget*>(QStringLiteral("HelpFrames"))->isVisible());
    h.help.toggle();
    settle();
    EXPECT_FALSE(h.marker->isVisible());
}

TEST(HelpMode, DroppingOnARegionEndsHelpModeAndOpensItsTopic) {
    struct Case {
        const char* name;
        // A function rather than a point, because each case has its own window and the place can
        // be worked out only once that is laid out.
        std::function<QPoint(HelpWindow&)> where;
        QString topic;
    };
    const std::vector<Case> cases{
        {"play group", [](HelpWindow& h) { return h.centreOf(h.play); }, QStringLiteral("noten/abspielen")},
        {"toolbar beside its groups", [](HelpWindow&) { return QPoint(600, 30); },
         QStringLiteral("top-toolbar")},
        {"chord row of a bar", [](HelpWindow& h) { return h.centreOf(h.chords); },
         QStringLiteral("akkord/balken")},
        {"sheet beside the bars", [](HelpWindow&) { return QPoint(800, 600); }, QStringLiteral("einführung")},
    };
    for (const Case& c : cases) {
        // A new window for each case: the drop ends help mode and leaves a browser open, which
        // would spoil the next one.
        HelpWindow h;
        h.help.toggle();
        settle();
        bool offWhenOpened = false;
        // Connected after the toggle, so it hears only the change caused by the drop. At that
        // moment no browser may exist yet; had it opened first, the flag would stay false.
        QObject::connect(&h.help, &RequestBus::changed, [&] { offWhenOpened = !h.browser(); });
        h.dragMarkerTo(c.where(h));
        EXPECT_FALSE(h.help.active()) << c.name;
        EXPECT_TRUE(offWhenOpened) << c.name << ": help mode ends before the browser opens";
        // The checks below read through these pointers, so a missing browser or selection has to
        // end the test here.
        ASSERT_NE(h.browser(), nullptr) << c.name;
        ASSERT_NE(h.browser()->selected(), nullptr) << c.name;
        EXPECT_EQ(h.browser()->selected()->id(), c.topic) << c.name;
        EXPECT_FALSE(h.marker->isDragging());
    }
}

TEST(HelpMode, ADropBesideEveryRegionPutsTheMarkerBack) {
    HelpWindow h;
    h.sheetArea->setGeometry(0, 60, 900, 600); // leaves a strip below that is no region
    // No layout ties the view to its parent, so it has to be resized by hand or it would keep its
    // old height.
    h.view->setGeometry(h.sheetArea->rect());
    settle();
    h.help.toggle();
    settle();
    // The sheet area now ends at 60 + 600 = 660, so y = 690 lies below it and far below the
    // toolbar.
    const QPoint strip(450, 690);
    ASSERT_EQ(helpRegionAt(h.help, &h.w.window, QPointF(strip)), std::nullopt);
    QTest::mousePress(h.marker, Qt::LeftButton, {}, QPoint(10, 12));
    EXPECT_TRUE(h.marker->isDragging());
    // First hover a real region, then let go elsewhere: the place of the release has to decide,
    // not the region hovered last.
    const QPoint over = h.centreOf(h.play);
    QMouseEvent move(QEvent::MouseMove, QPointF(h.marker->mapFrom(&h.w.window, over)),
                     QPointF(h.w.window.mapToGlobal(over)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(h.marker, &move);
    ASSERT_TRUE(h.marker->hovered());
    EXPECT_EQ(h.marker->hovered()->id, QStringLiteral("tt.play")) << "the region under the lifted marker";
    // The lifted position is the marker's top left corner, so the grab offset is taken off the
    // pointer: play's centre (59, 29) less (10, 12) is (49, 17).
    EXPECT_EQ(*h.marker->liftedAt(), QPointF(over - QPoint(10, 12)));
    QTest::mouseRelease(h.marker, Qt::LeftButton, {}, h.marker->mapFrom(&h.w.window, strip));
    settle();
    EXPECT_FALSE(h.marker->isDragging());
    // A miss is no end of help mode: the marker stays available for another try.
    EXPECT_TRUE(h.help.active());
    EXPECT_TRUE(h.marker->isVisible());
    EXPECT_EQ(h.browser(), nullptr);
}

TEST(HelpMode, ControlsKeepWorkingInHelpMode) {
    HelpWindow h;
    int clicks = 0;
    QObject::connect(h.play, &QPushButton::clicked, [&] { ++clicks; });
    h.help.toggle();
    settle();
    // Asks which child lies under the button's centre. The click below is sent straight to the
    // button, so by itself it would not notice a frame lying on top.
    QWidget* at = h.w.window.childAt(h.w.window.mapFromGlobal(h.play->mapToGlobal(h.play->rect().center())));
    EXPECT_EQ(at, h.play) << "the frames take no pointer input";
    QTest::mouseClick(h.play, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST(HelpMode, FramesAreDrawnOverTheRegionsAndStrongUnderTheMarker) {
    HelpWindow h;
    // Within the 100 by 50 group, (80, 40) is well inside and (50, 0) is on the top edge, so one
    // shows a tint and the other the outline. Both are used as image pixels, which fits a device
    // pixel ratio of 1.
    const QPoint loopPoint = h.loop->mapTo(&h.w.window, QPoint(80, 40));
    const QPoint framePoint = h.loop->mapTo(&h.w.window, QPoint(50, 0));
    // Taken before help mode starts: both later pictures are compared with this one.
    const QImage off = h.w.window.grab().toImage();
    h.help.toggle();
    settle();
    const QImage on = h.w.window.grab().toImage();
    EXPECT_EQ(on.pixelColor(loopPoint), off.pixelColor(loopPoint)) << "a thin frame leaves the inside alone";
    EXPECT_NE(on.pixelColor(framePoint), off.pixelColor(framePoint)) << "the frame on the region's edge";
    QTest::mousePress(h.marker, Qt::LeftButton, {}, QPoint(10, 12));
    // Left of the centre, so that the lifted marker stays away from loopPoint and its own pixels
    // are not mistaken for the tint.
    const QPoint over = h.centreOf(h.loop) + QPoint(-40, 0);
    QMouseEvent move(QEvent::MouseMove, QPointF(h.marker->mapFrom(&h.w.window, over)),
                     QPointF(h.w.window.mapToGlobal(over)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(h.marker, &move);
    settle();
    const QImage dragging = h.w.window.grab().toImage();
    // Kept for looking at; no check depends on whether it was written.
    dragging.save(QStringLiteral(CV_BUILD_DIR "/help_mode_drag.png"));
    EXPECT_NE(dragging.pixelColor(loopPoint), off.pixelColor(loopPoint))
        << "the strong frame tints the region";
    // Ends the drag before the window is torn down.
    QTest::mouseRelease(h.marker, Qt::LeftButton, {}, QPoint(10, 12));
}
