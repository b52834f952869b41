// Zooming a tab's sheet about the pointer in the real workspace: Shift with the wheel, the queue of
// wheel events within one frame, the zoom keys' anchor and the limits.
#include "shell/cv_workspace.h"
#include "shell/zoom_to_pointer.h"
#include "shell_fixture.h"

#include <QGraphicsView>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using namespace cv;
using namespace cv::test;

namespace {

// The fixture has to be declared before the tab reference, because members are initialised in
// declaration order and the tab is taken from the fixture's shell.
struct Zooming {
    ShellFixture f;
    CvWorkspace* workspace;
    DokumentTab& tab;
    Zooming() : workspace(nullptr), tab(f.shell->activeTab()) {
        workspace = f.shell->workspaceOf(tab);
        f.shell->resize(1000, 700);
        f.shell->show();
        settle();
    }
    // Frame work and posted events can each give rise to the other, so one round may not be
    // enough; three let a zoom and the scrolling after it come to rest.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            f.frames.flush();
            runPosted();
        }
    }
    QGraphicsView& view() const { return *workspace->view(); }
    // One wheel event over the sheet at `at` (viewport coordinates).
    bool wheel(QPoint at, int angleY, Qt::KeyboardModifiers m = Qt::ShiftModifier) {
        QWidget* vp = view().viewport();
        QWheelEvent e(QPointF(at), QPointF(vp->mapToGlobal(at)), QPoint(), QPoint(0, angleY), Qt::NoButton, m,
                      Qt::NoScrollPhase, false);
        // sendEvent delivers synchronously, so the accepted flag is final when it is read. The
        // event goes to the viewport, whose coordinates `at` uses.
        QApplication::sendEvent(vp, &e);
        return e.isAccepted();
    }
    QPointF sceneAt(QPoint at) const { return view().mapToScene(at); }
};

} // namespace

TEST(WorkspaceZoom, OneWheelNotchIsOneStepAboutThePointer) {
    Zooming z;
    // A fixed start instead of the fitted zoom makes the expected factors exact. At 1.0 the sheet
    // is wider than the window, so the point is held by scrolling.
    z.tab.zoom().setZoom(1.0);
    z.settle();
    const QPoint at(400, 300);
    const QPointF under = z.sceneAt(at);
    z.wheel(at, -120); // one notch down: zoom out
    z.settle();
    EXPECT_NEAR(z.tab.zoom().zoom(), 1 / 1.05, 1e-9);
    EXPECT_FALSE(z.tab.zoom().fitMode());
    const QPointF after = z.sceneAt(at);
    // Scroll bars hold whole pixels, so the point can be off by a fraction of a pixel or so.
    EXPECT_NEAR(after.x(), under.x(), 1.5) << "the sheet point stays under the pointer";
    EXPECT_NEAR(after.y(), under.y(), 1.5);

    z.wheel(at, 120);
    z.settle();
    EXPECT_NEAR(z.tab.zoom().zoom(), 1.0, 1e-9);
    EXPECT_NEAR(z.sceneAt(at).x(), under.x(), 1.5);
}

// At 0.5 the sheet is 650 wide and at 0.525 it is 682.5, still within the room. There is nothing
// to scroll sideways, and centring alone would move the left edge 16.25 to the left, so the sheet
// shift has to hold the point under the pointer.
TEST(WorkspaceZoom, TheFittingSheetMovesByItsShiftToStayUnderThePointer) {
    Zooming z;
    z.tab.zoom().setZoom(0.5);
    z.settle();
    ASSERT_FALSE(z.workspace->layoutNow().wide);
    const QPoint at(200, 250);
    const QPointF under = z.sceneAt(at);
    z.wheel(at, 120); // zoom in by 5 %
    z.settle();
    EXPECT_NEAR(z.tab.zoom().zoom(), 0.525, 1e-9);
    EXPECT_FALSE(z.workspace->layoutNow().wide);
    EXPECT_NE(z.workspace->sheetShift(), 0.0);
    EXPECT_NEAR(z.sceneAt(at).x(), under.x(), 2.0);
}

TEST(WorkspaceZoom, WithoutShiftTheWheelNeverZooms) {
    Zooming z;
    z.tab.zoom().setZoom(1.0);
    z.settle();
    // The same notch with Shift would zoom out to 1 / 1.05.
    z.wheel(QPoint(300, 300), -120, Qt::NoModifier);
    z.settle();
    EXPECT_DOUBLE_EQ(z.tab.zoom().zoom(), 1.0);
}

TEST(WorkspaceZoom, ThreeWheelEventsInOneFrameAreOneQueuedStep) {
    Zooming z;
    z.tab.zoom().setZoom(1.0);
    z.settle();
    const QPoint at(300, 300);
    // 10 units at 0.003 each give 0.97, which is gentler than the 1 / 1.05 limit of a single
    // event, so the factor is not cut off.
    const double f = 1 - 10 * 0.003;
    QWidget* vp = z.view().viewport();
    // No frame is flushed between the events, so the second and third find the first step's frame
    // still outstanding and are queued.
    for (int i = 0; i < 3; ++i) {
        // A delta of 10 px: factor 0.97 each.
        QWheelEvent e(QPointF(at), QPointF(vp->mapToGlobal(at)), QPoint(), QPoint(0, -10), Qt::NoButton,
                      Qt::ShiftModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp, &e);
    }
    EXPECT_NEAR(z.tab.zoom().zoom(), f, 1e-9) << "the first step at once";
    EXPECT_TRUE(z.workspace->zoomAdjustmentPending());
    z.f.frames.flush();
    runPosted();
    // 0.97 cubed is 0.912673: queued factors multiply, and none of them is lost.
    EXPECT_NEAR(z.tab.zoom().zoom(), f * f * f, 1e-9) << "the later two together after the frame";
    z.settle();
    EXPECT_FALSE(z.workspace->zoomAdjustmentPending());
    EXPECT_NEAR(z.tab.zoom().zoom(), f * f * f, 1e-9);
}

TEST(WorkspaceZoom, ZoomKeysAnchorAtThePointerOrAtTheMiddleNearTheTop) {
    Zooming z;
    z.tab.zoom().setZoom(1.0);
    z.settle();
    const double w = z.workspace->availableWidth();
    // This has to be read before the mouse moves, as the fallback applies only until a pointer
    // position is known.
    EXPECT_EQ(z.workspace->zoomAnchor(), QPointF(w / 2, 100)) << "no pointer seen yet";
    const QPoint at(250, 320);
    QTest::mouseMove(z.view().viewport(), at);
    // The anchor is measured from the content's inset, so only x differs from the viewport
    // position.
    EXPECT_EQ(z.workspace->zoomAnchor(), QPointF(at) - QPointF(ScaledSheetLayout::kInsetX, 0));
    const QPointF under = z.sceneAt(at);
    QTest::keyClick(&z.view(), Qt::Key_Minus, Qt::ControlModifier);
    z.settle();
    EXPECT_NEAR(z.tab.zoom().zoom(), 1 / 1.05, 1e-9);
    EXPECT_NEAR(z.sceneAt(at).x(), under.x(), 1.5);
}

TEST(WorkspaceZoom, AtTheLimitsAStepChangesNeitherZoomNorScrolling) {
    Zooming z;
    z.tab.zoom().setZoom(2.0);
    z.settle();
    QScrollBar* h = z.view().horizontalScrollBar();
    QScrollBar* v = z.view().verticalScrollBar();
    // Scrolled away from the start in both directions, so that placing the sheet anew at an
    // unchanged zoom would show up as a jump.
    h->setValue(h->minimum() + 1700);
    v->setValue(v->minimum() + 40);
    const int hBefore = h->value();
    const int vBefore = v->value();
    z.wheel(QPoint(300, 300), 120);
    z.settle();
    EXPECT_DOUBLE_EQ(z.tab.zoom().zoom(), 2.0);
    EXPECT_EQ(h->value(), hBefore);
    EXPECT_EQ(v->value(), vBefore);
    z.tab.zoom().setZoom(0.5);
    z.settle();
    z.wheel(QPoint(300, 300), -120);
    z.settle();
    EXPECT_DOUBLE_EQ(z.tab.zoom().zoom(), 0.5);
}
