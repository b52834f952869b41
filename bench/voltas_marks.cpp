// A page of 300 bars with voltas, section labels and segno, coda and Fine markers: its first layout
// and paint, one step of a volta-end drag and one step of a marker drag, each from the step through
// the relayout to the repainted window (a step must fit into one frame at 60 Hz).
#include "bench_songs.h"
#include "buses/frame_scheduler.h"
#include "buses/noten_ablage.h"
#include "buses/tab_buses.h"
#include "gui_bench_main.h"
#include "model/song_geometry.h"
#include "page/page_items.h"
#include "page/page_marks.h"
#include "page_tab.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_scope.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace cv;

namespace {

// Every 16 bars a passage whose last two bars are a first and a second ending, a section label at
// its start, a segno on its second bar, a coda on its ninth and a Fine on its last.
SongPtr threeHundredMarkedBars() {
    SongFields f;
    f.title = QStringLiteral("Long Road");
    for (int i = 0; i < 300; ++i) {
        Bar bar = longRoadBar(i);
        bar.lyrics = QStringLiteral("la la");
        const int k = i % 16;
        if (k == 0) bar.sectionLabel = QStringLiteral("S%1").arg(i / 16 + 1);
        if (k == 1) bar.segnoMarker = true;
        if (k == 8) bar.codaMarker = true;
        if (k == 15) bar.fineMarker = true;
        if (k == 13) bar.endBarline = Barline::repeatEnd;
        if (k == 14) bar.endBarline = Barline::doubleBarline;
        f.bars.append(Bar::make(std::move(bar)));
    }
    for (int start = 0; start + 16 <= 300; start += 16)
        f.voltaPairs << VoltaPair::make(start + 12, start + 13, start + 14, start + 14);
    return Song::make(std::move(f));
}

struct Tab : PageTab {
    void paintAround(QImage& image, double top) {
        QPainter p(&image);
        page->scene()->render(&p, QRectF(0, 0, image.width(), image.height()), QRectF(0, top, 1300, 900));
    }
};

void firstLayoutWithMarks(benchmark::State& state) {
    const SongPtr song = threeHundredMarkedBars();
    for (auto _ : state) {
        Tab tab;
        tab.page->setSong(song);
        tab.settle();
        QImage image(1300, int(tab.page->heightPx()), QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        tab.page->scene()->render(&p);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(firstLayoutWithMarks)->Unit(benchmark::kMillisecond);

// The second ending of the pair in the middle of the song, one bar longer and back, step by step
// as the bracket drag proposes it.
void voltaEndDragStep(benchmark::State& state) {
    Tab tab;
    tab.page->setSong(threeHundredMarkedBars());
    tab.settle();
    const int pairIndex = 9; // bars 156..158
    const int line = lineOfBar(*tab.page->song(), 158);
    QImage image(1300, 900, QImage::Format_ARGB32_Premultiplied);
    const double top = tab.page->geometry().lineTopY(line) - 400;
    tab.page->document().pushUndo(); // as the drag does at its start
    bool longer = false;
    for (auto _ : state) {
        VoltaStrip* strip = tab.page->items().lines[std::size_t(line)].view->voltaStrip();
        const VoltaPairPtr current = tab.page->song()->voltaPairs[pairIndex];
        longer = !longer;
        const int last = longer ? 159 : 158;
        const VoltaPairPtr proposed = VoltaPair::make(156, 157, 158, last);
        benchmark::DoNotOptimize(strip->inputs().onVoltaChanged(current, proposed));
        tab.settle();
        tab.paintAround(image, top);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["frame_ms"] = 1000.0 / 60.0;
}
BENCHMARK(voltaEndDragStep)->Unit(benchmark::kMillisecond);

// The segno of bar 145 dragged a few units right and back, step by step.
void markerDragStep(benchmark::State& state) {
    Tab tab;
    tab.page->setSong(threeHundredMarkedBars());
    tab.settle();
    const int bar = 145;
    const int line = lineOfBar(*tab.page->song(), bar);
    QImage image(1300, 900, QImage::Format_ARGB32_Premultiplied);
    const double top = tab.page->geometry().lineTopY(line) - 400;
    tab.page->marks().markerDragStart(bar, MarkerKind::segno);
    double dx = 3;
    for (auto _ : state) {
        tab.page->marks().markerDragUpdate(bar, MarkerKind::segno, QPointF(dx, 1));
        dx = -dx;
        tab.settle();
        tab.paintAround(image, top);
        benchmark::DoNotOptimize(image.bits());
    }
    tab.page->marks().markerDragEnd(bar, MarkerKind::segno);
    state.counters["frame_ms"] = 1000.0 / 60.0;
}
BENCHMARK(markerDragStep)->Unit(benchmark::kMillisecond);

} // namespace

CV_GUI_BENCHMARK_MAIN()
