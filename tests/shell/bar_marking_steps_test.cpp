// The toolbar's "bar back" and "bar forward" move the sheet's bar marking exactly as the keys "<"
// and ">" do: over hidden bars and the covered bars of a multi-bar rest, staying put at the ends,
// and without an undo step.
#include "shell/toolbar_controls.h"
#include "shell/top_toolbar.h"
#include "shell_fixture.h"

#include <QGraphicsView>
#include <QTest>

using namespace cv;
using namespace cv::test;

namespace {

// Bar 1 is hidden and bar 3 opens a rest over bars 3 and 4: the markable bars are 0, 2, 3, 5, 6.
SongPtr markingSong() {
    QList<BarPtr> bars;
    for (int i = 0; i < 7; ++i) {
        Bar bar;
        bar.hidden = i == 1;
        if (i == 3) bar.multiRestCount = 2;
        bars << Bar::make(std::move(bar));
    }
    return Song::make({.bars = bars});
}

} // namespace

TEST(BarMarkingSteps, ToolbarButtonsAndKeysStepAlike) {
    const struct {
        int direction;
        int marked;
    } steps[] = {
        {1, 0},                                      // nothing marked yet: the first markable bar, no step
        {1, 2},                                      // over the hidden bar
        {1, 3},                                      // the rest's first bar counts
        {1, 5},                                      // over the bar the rest covers
        {1, 6},                                      // the last bar
        {1, 6},                                      // stays at the end
        {-1, 5}, {-1, 3}, {-1, 2}, {-1, 0}, {-1, 0}, // stays at the start
    };
    for (const bool withKeys : {false, true}) {
        SCOPED_TRACE(withKeys ? "keys" : "toolbar");
        ShellFixture f;
        const QString path = f.dir.filePath("marking.cvt");
        writeTextFile(path, CvtFile::encode(*markingSong()));
        f.shell->resize(1200, 800);
        f.shell->show();
        f.shell->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.shell.get()));
        f.shell->dateiInTabOeffnen(path);
        f.settle();
        HostedPage& page = f.page(0);
        ASSERT_EQ(page.song()->bars.size(), 7);
        ASSERT_TRUE(page.document().selection().bars.isEmpty());
        CvTopToolbar* toolbar = f.shell->topToolbar();
        for (const auto& step : steps) {
            if (withKeys) {
                QGraphicsView* sheet = f.shell->workspaceOf(f.shell->tab(0))->view();
                sheet->setFocus();
                f.settle();
                ASSERT_EQ(QApplication::focusWidget(), sheet);
                QTest::keyClicks(sheet, step.direction < 0 ? "<" : ">");
            } else {
                ToolbarButton* b =
                    step.direction < 0 ? toolbar->barBackButton() : toolbar->barForwardButton();
                QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
            }
            f.settle();
            EXPECT_EQ(page.document().selection().bars, QList<int>{step.marked}) << step.direction;
            EXPECT_EQ(page.document().currentBar(), step.marked);
        }
        // Marking is a selection, not an edit.
        EXPECT_FALSE(page.document().canUndo());
        EXPECT_FALSE(f.shell->tab(0).undoRedo().canUndo());
    }
}
