// Notes by keyboard and MIDI on a page of 300 bars, each from the key to the repainted window (one
// frame at 60 Hz is 16.7 ms): an arrow moving the step cursor, Enter writing a note at the cursor, a
// MIDI key in step time writing the next note; and the handling of a recorded key's note-off while a
// take runs, which has to stay far below the 16 ms position tick.
#include "bench_songs.h"
#include "buses/frame_scheduler.h"
#include "buses/noten_ablage.h"
#include "buses/tab_buses.h"
#include "gui_bench_main.h"
#include "page/bar_view.h"
#include "page/page_midi_entry.h"
#include "page/page_note_keys.h"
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

AppSettings modeB() {
    AppSettings s;
    s.globalModus = SongModus::modeB;
    return s;
}

struct Tab : PageTab {
    QImage image{1300, 900, QImage::Format_ARGB32_Premultiplied};

    Tab() : PageTab({.settings = modeB()}) {
        page->setSong(threeHundredBarsWithNotes());
        settle();
        buses.tools.noteEdit.activate();
        settle();
    }
    PageNoteKeys& keys() const { return page->noteKeys(); }
    // What the window shows around a bar, painted.
    void paintAround(int barIndex) {
        const double top = static_cast<BarView*>(page->barView(barIndex))->scenePos().y() - 400;
        QPainter p(&image);
        page->scene()->render(&p, QRectF(0, 0, 1300, 900), QRectF(0, top, 1300, 900));
        benchmark::DoNotOptimize(image.bits());
    }
};

void arrowToRepaintedCursor(benchmark::State& state) {
    Tab tab;
    tab.keys().setCursor(StepCursor{151, 1, 0});
    tab.settle();
    bool back = false;
    for (auto _ : state) {
        back = !back;
        tab.keys().moveAction(back ? -1 : +1, 0, false, false);
        tab.settle();
        tab.paintAround(151);
    }
    state.counters["frame_ms"] = 1000.0 / 60.0;
}
BENCHMARK(arrowToRepaintedCursor)->Unit(benchmark::kMillisecond);

void enterToRepaintedNote(benchmark::State& state) {
    Tab tab;
    int n = 0;
    for (auto _ : state) {
        // A note on another step at the cursor each time: Enter replaces it and the cursor stays.
        tab.keys().setCursor(StepCursor{151, 1, (n++ % 2) * 2});
        tab.keys().enterAction();
        tab.settle();
        tab.paintAround(151);
    }
    state.counters["frame_ms"] = 1000.0 / 60.0;
}
BENCHMARK(enterToRepaintedNote)->Unit(benchmark::kMillisecond);

void midiStepKeyToRepaintedNote(benchmark::State& state) {
    Tab tab;
    int n = 0;
    for (auto _ : state) {
        tab.keys().setCursor(StepCursor{151, 2, 0});
        tab.page->midiEntry().handleStepNote(60 + (n++ % 2) * 2);
        tab.settle();
        tab.paintAround(151);
    }
    state.counters["frame_ms"] = 1000.0 / 60.0;
}
BENCHMARK(midiStepKeyToRepaintedNote)->Unit(benchmark::kMillisecond);

void recordedNoteOff(benchmark::State& state) {
    Tab tab;
    LiveTake& st = tab.page->midiEntry().take();
    st.recordArmed = true;
    double beat = 4.0 * 150;
    for (auto _ : state) {
        // A new take for each key keeps the span it clears to the key itself.
        st.lastRecordedEnd.reset();
        tab.page->midiEntry().handleRecordNoteOn(beat, 67);
        tab.page->midiEntry().handleRecordNoteOff(beat + 0.74, 67);
        beat = beat >= 4.0 * 290 ? 4.0 * 150 : beat + 1.0;
        state.PauseTiming();
        tab.settle();
        state.ResumeTiming();
    }
    state.counters["tick_ms"] = 16.0;
}
BENCHMARK(recordedNoteOff)->Unit(benchmark::kMillisecond);

} // namespace

CV_GUI_BENCHMARK_MAIN();
