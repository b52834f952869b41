// A page of 120 bars with 200 free texts (half linked to bars, half at fixed places): one step of a
// free-text drag through the relayout to the repainted window, and one hover step of the text tool
// with its hit test over every text (a step must fit into one frame at 60 Hz).
#include "buses/frame_scheduler.h"
#include "buses/noten_ablage.h"
#include "buses/tab_buses.h"
#include "gui_bench_main.h"
#include "page/page_free_texts.h"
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

SongPtr twoHundredTexts() {
    const QStringList changes{"Cmaj7", "Am7", "Dm7", "G7"};
    SongFields f;
    for (int i = 0; i < 120; ++i) {
        Bar bar;
        bar.chordBars = {ChordBar{.lengthBeats = 4, .chord = changes[i % 4]}};
        f.bars.append(Bar::make(std::move(bar)));
    }
    for (int i = 0; i < 200; ++i) {
        FreeTextAnnotation t;
        t.id = QString::number(1000 + i);
        t.text = i % 3 == 0 ? QStringLiteral("rit. poco a poco\nal Fine") : QStringLiteral("Solo %1").arg(i);
        t.size = i % 2 ? FreeTextSize::medium : FreeTextSize::small;
        if (i % 2) {
            t.linkedBarIdx = (i * 7) % 120;
            t.linkedBeatPos = 0.0;
            t.linkedOffset = Offset{10, -30};
        } else {
            t.position = Offset{60.0 + (i * 37) % 1100, 80.0 + i * 18.0};
        }
        f.freeTexts << FreeTextAnnotation::make(std::move(t));
    }
    return Song::make(std::move(f));
}

struct Tab : PageTab {
    Tab() {
        page->setSong(twoHundredTexts());
        settle();
    }
};

// Text 1101 (linked to bar 7) a few units right and back, step by step, as a drag moves it.
void freeTextDragStep(benchmark::State& state) {
    Tab tab;
    QImage image(1300, 900, QImage::Format_ARGB32_Premultiplied);
    tab.page->document().pushUndo(); // as the drag does at its start
    const QString id = QStringLiteral("1101");
    double dx = 3;
    for (auto _ : state) {
        tab.page->freeTexts().moveFreeText(id, QPointF(dx, 1));
        dx = -dx;
        tab.settle();
        QPainter p(&image);
        tab.page->scene()->render(&p, QRectF(0, 0, 1300, 900), QRectF(0, 0, 1300, 900));
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["frame_ms"] = 1000.0 / 60.0;
}
BENCHMARK(freeTextDragStep)->Unit(benchmark::kMillisecond);

// The text tool's pointer moving over the page, on and off texts: every step tests all 200 boxes and,
// when the hovered text changes, builds the page again.
void textToolHoverStep(benchmark::State& state) {
    Tab tab;
    tab.buses.tools.text.activate();
    tab.settle();
    int i = 0;
    for (auto _ : state) {
        const QPointF p(60.0 + (i * 53) % 1150, 60.0 + (i * 29) % 3500);
        ++i;
        tab.page->freeTexts().toolHover(p);
        tab.settle();
        benchmark::DoNotOptimize(tab.page->freeTexts().state().hoveredFreeTextId);
    }
    state.counters["frame_ms"] = 1000.0 / 60.0;
}
BENCHMARK(textToolHoverStep)->Unit(benchmark::kMicrosecond);

} // namespace

CV_GUI_BENCHMARK_MAIN()
