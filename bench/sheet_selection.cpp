// Selecting bars and the sheet's menus on a page of 300 bars in a shown view, each step to the
// repainted window (one frame at 60 Hz is 16.7 ms): one move of a rubber band that covers about 100
// bars, a Command+Shift range click over 200 bars, one "≥" that extends the marking and scrolls to
// it, a right click to the bar menu on screen, and inserting lines after the last one until the page
// is laid out again (10, 100 and 999 lines, to see how it grows).
#include "bench_songs.h"
#include "buses/frame_scheduler.h"
#include "buses/noten_ablage.h"
#include "buses/tab_buses.h"
#include "gui_bench_main.h"
#include "page/page_bar_select.h"
#include "page/page_geometry.h"
#include "page/page_sheet_menus.h"
#include "page_tab.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_scope.h"
#include "sheet/edit/structure_ops.h"
#include "widgets/popup_overlay.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <benchmark/benchmark.h>

using namespace cv;

namespace {

SongPtr threeHundredBars() {
    SongFields f;
    f.title = QStringLiteral("Long Road");
    for (int i = 0; i < 300; ++i)
        f.bars.append(Bar::make(longRoadBar(i)));
    return Song::make(std::move(f));
}

// The view is made before the page that hands it the focus, and goes after it.
struct TabView {
    QGraphicsView view;
};

struct Tab : TabView, PageTab {
    QImage image{1300, 900, QImage::Format_ARGB32_Premultiplied};

    Tab() : PageTab({.focusWidget = &view}) {
        view.resize(1400, 900);
        view.setScene(page->scene());
        view.show();
        page->setSong(threeHundredBars());
        settle();
        // The page, as the workspace shows it: the scene's own rectangle is its index's.
        view.setSceneRect(page->pageRect());
    }
    QRectF bar(int index) const { return page->geometry().barRectForIdx(index); }
    // What the window shows now, painted.
    void paintWindow() {
        QPainter p(&image);
        view.render(&p);
        benchmark::DoNotOptimize(image.bits());
    }
};

void rubberBandMoveOverHundredBars(benchmark::State& state) {
    Tab tab;
    // From the margin left of bar 100 down and across to bars 196 and 199: 25 lines of four.
    const QPointF origin(20, tab.bar(100).top() - 4);
    tab.page->barSelect().bandStart(origin, QPoint());
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        const QRectF to = tab.bar(wide ? 199 : 198);
        tab.page->barSelect().bandUpdate(to.center(), QPoint());
        tab.settle();
        tab.paintWindow();
    }
    state.counters["bars_selected"] = tab.page->document().selection().bars.size();
    tab.page->barSelect().bandCancel();
}
BENCHMARK(rubberBandMoveOverHundredBars)->Unit(benchmark::kMillisecond);

void commandShiftRangeClickOverTwoHundredBars(benchmark::State& state) {
    Tab tab;
    tab.page->barSelect().barClick(tab.bar(50).center());
    tab.settle();
    bool far = false;
    for (auto _ : state) {
        far = !far;
        tab.page->barSelect().barClick(tab.bar(far ? 250 : 249).center());
        tab.settle();
        tab.paintWindow();
    }
    state.counters["bars_selected"] = tab.page->document().selection().bars.size();
}
BENCHMARK(commandShiftRangeClickOverTwoHundredBars)->Unit(benchmark::kMillisecond);

void extendMarkingWithScrolling(benchmark::State& state) {
    Tab tab;
    tab.page->barSelect().startBarMarkMove(1);
    tab.settle();
    int steps = 0;
    for (auto _ : state) {
        // Forward to the end of the song, then the marking starts again at the first bar.
        if (++steps % 290 == 0) {
            state.PauseTiming();
            tab.page->barSelect().state().barMarkAnchor.reset();
            tab.page->barSelect().state().barMarkHead.reset();
            tab.page->document().selection().bars.clear();
            tab.page->document().setCurrentBar(std::nullopt);
            tab.page->barSelect().startBarMarkMove(1);
            tab.settle();
            state.ResumeTiming();
        }
        tab.page->barSelect().startBarMarkMove(1, true);
        tab.settle();
        tab.paintWindow();
    }
    state.counters["scroll_y"] = tab.view.verticalScrollBar()->value();
}
BENCHMARK(extendMarkingWithScrolling)->Unit(benchmark::kMillisecond);

void rightClickToBarMenuShown(benchmark::State& state) {
    Tab tab;
    const QPoint global = tab.view.viewport()->mapToGlobal(tab.view.mapFromScene(tab.bar(6).center()));
    for (auto _ : state) {
        tab.page->menus().onSheetRightClick(tab.bar(6).center(), global);
        tab.settle();
        QImage shot(tab.view.window()->size(), QImage::Format_ARGB32_Premultiplied);
        tab.view.window()->render(&shot);
        benchmark::DoNotOptimize(shot.bits());
        state.PauseTiming();
        // Closed again, and a new turn of the event loop for the next popup.
        for (auto* panel : tab.view.window()->findChildren<popup::Panel*>())
            if (panel->isVisible() && panel->level()) panel->level()->config().dismiss();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(rightClickToBarMenuShown)->Unit(benchmark::kMillisecond);

void insertLinesAtTheEnd(benchmark::State& state) {
    Tab tab;
    const int lines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        tab.page->setSong(threeHundredBars());
        tab.settle();
        state.ResumeTiming();
        tab.page->applyOutcome(insertLinesAtEnd(*tab.page->song(), lines));
        tab.settle();
        tab.paintWindow();
    }
    state.counters["bars_after"] = tab.page->song()->bars.size();
}
BENCHMARK(insertLinesAtTheEnd)->Arg(10)->Arg(100)->Arg(999)->Unit(benchmark::kMillisecond);

} // namespace

CV_GUI_BENCHMARK_MAIN()
