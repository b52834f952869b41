// Chord editing on a page of 300 bars, each from the user's action to the repainted window (one frame
// at 60 Hz is 16.7 ms): a typed chord committed with Enter, one step of a right-edge drag across the
// barline, one step of the chord arrows; and a selection-only change, which repaints the chord looks
// but assembles no bar again (the counter bars_rebuilt says how many bar items were rebuilt).
#include "bench_songs.h"
#include "buses/frame_scheduler.h"
#include "buses/noten_ablage.h"
#include "buses/tab_buses.h"
#include "gui_bench_main.h"
#include "page/bar_view.h"
#include "page/chord_cells.h"
#include "page/chords_row.h"
#include "page/page_items.h"
#include "page_tab.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_scope.h"

#include <QGraphicsScene>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace cv;

namespace {

struct Tab : PageTab {
    QImage image{1300, 900, QImage::Format_ARGB32_Premultiplied};

    Tab() {
        page->setSong(threeHundredBarsWithNotes());
        settle();
    }
    BarView* bar(int index) const { return static_cast<BarView*>(page->barView(index)); }
    ChordBlockItem* block(int barIndex, int slot) const {
        return qobject_cast<ChordBlockItem*>(
            bar(barIndex)->chordsRow()->cell(QStringLiteral("chord-%1").arg(slot)));
    }
    // What the window shows around a bar, painted.
    void paintAround(int barIndex) {
        const double top = bar(barIndex)->scenePos().y() - 400;
        QPainter p(&image);
        page->scene()->render(&p, QRectF(0, 0, 1300, 900), QRectF(0, top, 1300, 900));
        benchmark::DoNotOptimize(image.bits());
    }
    int buildsSoFar() const {
        int n = 0;
        for (const PageItems::Line& line : page->items().lines)
            for (QGraphicsItem* item : line.view->barItems())
                n += static_cast<BarView*>(item)->buildCount();
        return n;
    }
};

void enterCommit(benchmark::State& state) {
    Tab tab;
    const QStringList typed{"cmaj7", "Dm7", "g7b9"};
    int n = 0;
    int rebuilt = 0;
    for (auto _ : state) {
        const int before = tab.buildsSoFar();
        ChordBlockItem* block = tab.block(150, 0);
        block->startEdit();
        block->editor()->setText(typed[n++ % typed.size()]);
        block->commit();
        tab.settle();
        tab.paintAround(150);
        rebuilt += tab.buildsSoFar() - before;
    }
    state.counters["frame_ms"] = 1000.0 / 60.0;
    state.counters["bars_rebuilt"] = n ? double(rebuilt) / n : 0;
}
BENCHMARK(enterCommit)->Unit(benchmark::kMillisecond);

void rightEdgeStepAcrossTheBarline(benchmark::State& state) {
    Tab tab;
    BarView* bar = tab.bar(150);
    bar->onResizeBegin();
    tab.settle();
    bool longer = false;
    for (auto _ : state) {
        // The second block of bar 150 runs one and a half beats into bar 151, then back to its own.
        longer = !longer;
        tab.bar(150)->resizeChord(1, longer ? 3.5 : 2.0);
        tab.settle();
        tab.paintAround(150);
    }
    tab.bar(150)->onResizeFinish();
    state.counters["frame_ms"] = 1000.0 / 60.0;
}
BENCHMARK(rightEdgeStepAcrossTheBarline)->Unit(benchmark::kMillisecond);

void chordArrowStep(benchmark::State& state) {
    Tab tab;
    LineHost& h = tab.page->barHost();
    h.selectionRequest(150, 0, SelectionMode::single);
    tab.settle();
    bool back = false;
    for (auto _ : state) {
        back = !back;
        h.chordArrow(150, back ? 1 : 0, back);
        tab.settle();
        tab.paintAround(150);
    }
    state.counters["frame_ms"] = 1000.0 / 60.0;
}
BENCHMARK(chordArrowStep)->Unit(benchmark::kMillisecond);

void selectAndExtendOverFiftyBars(benchmark::State& state) {
    Tab tab;
    LineHost& h = tab.page->barHost();
    int rebuilt = 0;
    int rounds = 0;
    for (auto _ : state) {
        const int before = tab.buildsSoFar();
        h.selectionRequest(100, 0, SelectionMode::single);
        tab.settle();
        h.selectionRequest(150, 1, SelectionMode::extend);
        tab.settle();
        tab.paintAround(125);
        h.clearSelection();
        tab.settle();
        rebuilt += tab.buildsSoFar() - before;
        ++rounds;
    }
    state.counters["bars_rebuilt"] = rounds ? double(rebuilt) / rounds : 0;
}
BENCHMARK(selectAndExtendOverFiftyBars)->Unit(benchmark::kMillisecond);

} // namespace

CV_GUI_BENCHMARK_MAIN()
