// Where a registered help region lies in its window, and when it has no place there.
#include "dialogs/help/help_area.h"
#include "support/gui_app.h"

#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QScrollBar>
#include <QStackedWidget>

using namespace cv;

namespace {

// Stands in for a help region drawn in a scene. Its rectangle is 10 by 5 from its own origin and
// it paints nothing, so the rectangles the tests expect follow from positions, the view's scale
// and its scrolling alone.
class BoxItem : public QGraphicsObject {
  public:
    using QGraphicsObject::QGraphicsObject;
    QRectF boundingRect() const override { return {0, 0, 10, 5}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};

// A view without frame or scroll bars, so its viewport starts at its own top-left corner.
QGraphicsView* plainView(QGraphicsScene* scene, QWidget* parent, const QRect& geometry) {
    // With a parent the view belongs to that parent; with null the caller has to hand it on, as
    // the inactive tab test does through addWidget. The scene stays the caller's in both cases.
    auto* view = new QGraphicsView(scene, parent);
    view->setFrameShape(QFrame::NoFrame);
    // The policy just keeps the bars from being drawn and taking room. They keep their range and
    // can still be set from code, which is how the item test scrolls.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A view centres a scene smaller than itself by default. The 100 by 100 scene in a 300 by 200
    // view would then start at (100, 50), and the expected rectangles would be off by that much.
    view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view->setGeometry(geometry);
    return view;
}

} // namespace

TEST(HelpArea, WidgetLiesInWindowCoordinatesWhileItAndEveryAncestorIsShown) {
    QWidget window;
    window.resize(500, 400);
    auto* group = new QWidget(&window);
    group->setGeometry(30, 40, 300, 200);
    auto* button = new QWidget(group);
    button->setGeometry(5, 6, 50, 20);
    const HelpArea area(button);
    EXPECT_EQ(area.widget(), button);
    EXPECT_EQ(area.item(), nullptr);
    EXPECT_FALSE(area.visibleRect()) << "the window is not shown yet";

    window.show();
    // Offsets add up along the parents: 30 + 5 = 35 and 40 + 6 = 46, with the button's own size
    // kept.
    EXPECT_EQ(area.visibleRect(), QRectF(35, 46, 50, 20));
    group->hide();
    EXPECT_FALSE(area.visibleRect()) << "an ancestor is hidden";
    group->show();
    button->hide();
    EXPECT_FALSE(area.visibleRect());
    button->show();
    EXPECT_EQ(area.visibleRect(), QRectF(35, 46, 50, 20));

    // The handle outlives the widget it names: after the delete it answers null and no rectangle
    // instead of reaching for the old pointer.
    delete button;
    EXPECT_FALSE(area.isAlive());
    EXPECT_EQ(area.widget(), nullptr);
    EXPECT_FALSE(area.visibleRect());
}

TEST(HelpArea, OnlyTheActiveTabsRegionsHaveARectangle) {
    QWidget window;
    window.resize(500, 400);
    auto* tabs = new QStackedWidget(&window);
    tabs->setGeometry(10, 20, 400, 300);
    QWidget* pages[2] = {new QWidget, new QWidget};
    HelpArea areas[2];
    for (int i = 0; i < 2; ++i) {
        // addWidget makes the parentless page a child of the stack, so the window frees it at the
        // end.
        tabs->addWidget(pages[i]);
        auto* region = new QWidget(pages[i]);
        region->setGeometry(7, 8, 40, 30);
        areas[i] = HelpArea(region);
    }
    window.show();
    // Going back to page 0 checks that a region gets its rectangle again after having lost it.
    // Both regions sit alike in their pages, so the expected place is the same for both: 10 + 7 =
    // 17 and 20 + 8 = 28.
    for (int active : {0, 1, 0}) {
        tabs->setCurrentIndex(active);
        SCOPED_TRACE(active);
        EXPECT_EQ(areas[active].visibleRect(), QRectF(17, 28, 40, 30));
        EXPECT_FALSE(areas[1 - active].visibleRect());
    }
}

TEST(HelpArea, ItemLiesWhereItsViewShowsItInTheWindow) {
    QWidget window;
    window.resize(600, 500);
    QGraphicsScene scene(0, 0, 1000, 1000);
    QGraphicsView* view = plainView(&scene, &window, QRect(20, 30, 400, 300));
    view->setTransform(QTransform::fromScale(2, 2));
    auto* line = new BoxItem;
    line->setPos(40, 50);
    scene.addItem(line);
    // A child of the line, so adding the line put it in the scene too. Its scene position is (40 +
    // 10, 50 + 10).
    auto* row = new BoxItem(line);
    row->setPos(10, 10);
    const HelpArea area(row);
    EXPECT_EQ(area.item(), row);
    EXPECT_EQ(area.widget(), nullptr);
    EXPECT_FALSE(area.visibleRect()) << "the window is not shown yet";

    window.show();
    // At scene (50, 60), 10 by 5; twice as large in the view, the view 20, 30 into the window.
    view->horizontalScrollBar()->setValue(0);
    view->verticalScrollBar()->setValue(0);
    EXPECT_EQ(area.visibleRect(), QRectF(120, 150, 20, 10));
    // Scrolling shifts by view pixels, not scene units: 120 - 40 = 80, and with 300 below 120 -
    // 300 = -180.
    view->horizontalScrollBar()->setValue(40);
    EXPECT_EQ(area.visibleRect(), QRectF(80, 150, 20, 10));
    view->horizontalScrollBar()->setValue(300);
    EXPECT_EQ(area.visibleRect(), QRectF(-180, 150, 20, 10)) << "scrolled out of sight, not cut to the view";

    line->hide();
    EXPECT_FALSE(area.visibleRect()) << "a parent item is hidden";
    line->show();
    view->hide();
    EXPECT_FALSE(area.visibleRect()) << "no shown view displays the scene";
    view->show();
    // removeItem hands the item back to the caller, so the test has to delete the line itself.
    // That also deletes the child row, which ends the handle.
    scene.removeItem(line);
    EXPECT_FALSE(area.visibleRect()) << "off the scene";
    delete line;
    EXPECT_FALSE(area.isAlive());
    EXPECT_FALSE(area.visibleRect());
}

TEST(HelpArea, ItemOfAnInactiveTabIsHiddenAndAShownViewOfItsSceneCounts) {
    QWidget window;
    window.resize(600, 500);
    auto* tabs = new QStackedWidget(&window);
    tabs->setGeometry(0, 0, 600, 500);
    auto* other = new QWidget;
    tabs->addWidget(other);
    QGraphicsScene scene(0, 0, 100, 100);
    // No parent here, since the stack takes the view over as a page in the next line.
    QGraphicsView* tabView = plainView(&scene, nullptr, QRect(0, 0, 300, 200));
    tabs->addWidget(tabView);
    auto* bar = new BoxItem;
    bar->setPos(3, 4);
    scene.addItem(bar);
    const HelpArea area(bar);
    window.show();

    tabs->setCurrentWidget(other);
    EXPECT_FALSE(area.visibleRect()) << "the page of an inactive tab";
    tabs->setCurrentWidget(tabView);
    EXPECT_EQ(area.visibleRect(), QRectF(3, 4, 10, 5));

    tabs->setCurrentWidget(other);
    // A child added to a window already shown stays hidden until show() is called. The scene now
    // has two views, the hidden tab's and this one, and the rectangle comes from this one: 50 + 3
    // = 53, 60 + 4 = 64.
    plainView(&scene, other, QRect(50, 60, 300, 200))->show();
    EXPECT_EQ(area.visibleRect(), QRectF(53, 64, 10, 5)) << "through the view that is shown";
}

// Equality goes by the widget or item named, not by the handle object, so two handles made
// separately for one widget match. A default handle names nothing and counts as not alive.
TEST(HelpArea, HandlesAreEqualForTheSameView) {
    QWidget a, b;
    BoxItem item;
    EXPECT_EQ(HelpArea(&a), HelpArea(&a));
    EXPECT_FALSE(HelpArea(&a) == HelpArea(&b));
    EXPECT_FALSE(HelpArea(&a) == HelpArea(&item));
    EXPECT_EQ(HelpArea(&item), HelpArea(&item));
    EXPECT_FALSE(HelpArea().isAlive());
    EXPECT_FALSE(HelpArea().visibleRect());
}
