#include "shell/cv_workspace.h"
#include "shell_fixture.h"

#include <QGraphicsView>
#include <QScrollBar>
#include <QTest>

using namespace cv;
using namespace cv::test;

namespace {

struct Shown {
    ShellFixture f;
    CvWorkspace* workspace;
    DokumentTab& tab;
    Shown() : workspace(nullptr), tab(f.shell->activeTab()) {
        workspace = f.shell->workspaceOf(tab);
        f.shell->resize(1000, 700);
        f.shell->show();
        runPosted();
        f.frames.flush();
        runPosted();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::ControlModifier) {
        QTest::keyClick(workspace->view(), k, m);
        runPosted();
    }
};

} // namespace

TEST(Workspace, ReportsItsWidthAndFitsTheSheetToIt) {
    Shown s;
    const double viewport = s.workspace->view()->viewport()->width();
    EXPECT_DOUBLE_EQ(s.workspace->availableWidth(), viewport - 28);
    EXPECT_DOUBLE_EQ(s.tab.zoom().availableWidth(), viewport - 28);
    EXPECT_TRUE(s.tab.zoom().fitMode());
    EXPECT_FALSE(s.workspace->layoutNow().wide);
    EXPECT_EQ(s.workspace->view()->horizontalScrollBar()->maximum(), 0)
        << "a fitted sheet needs no sideways scrolling";
    EXPECT_TRUE(s.workspace->initialCentringDone());
}

TEST(Workspace, ZoomKeysStepResetAndFit) {
    Shown s;
    s.key(Qt::Key_0);
    EXPECT_DOUBLE_EQ(s.tab.zoom().zoom(), 1.0);
    EXPECT_FALSE(s.tab.zoom().fitMode());
    EXPECT_TRUE(s.workspace->layoutNow().wide);
    // The sheet's start at the left edge of the view, inside the content's inset.
    QGraphicsView& view = *s.workspace->view();
    EXPECT_EQ(view.mapFromScene(QPointF(0, 0)).x(), ScaledSheetLayout::kInsetX);
    EXPECT_EQ(view.horizontalScrollBar()->value() - view.horizontalScrollBar()->minimum(), 1500);

    s.key(Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(s.tab.zoom().zoom(), 1.05);
    s.f.frames.flush();
    EXPECT_EQ(view.mapFromScene(QPointF(0, 0)).x(), ScaledSheetLayout::kInsetX)
        << "a zoom step returns to the start";
    s.key(Qt::Key_Minus);
    EXPECT_NEAR(s.tab.zoom().zoom(), 1.0, 1e-12);
    s.key(Qt::Key_Equal);
    EXPECT_NEAR(s.tab.zoom().zoom(), 1.0, 1e-12) << "equals zooms only with the US layout";
    s.f.settings.setKeyboardLayout(KeyboardLayout::us);
    s.key(Qt::Key_Equal);
    EXPECT_DOUBLE_EQ(s.tab.zoom().zoom(), 1.05);

    s.tab.zoom().setZoom(2.0);
    s.key(Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(s.tab.zoom().zoom(), 2.0) << "at the limit nothing changes";

    s.key(Qt::Key_1);
    EXPECT_TRUE(s.tab.zoom().fitMode());
    EXPECT_FALSE(s.workspace->layoutNow().wide);
}
