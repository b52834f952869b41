// One bar item of a lead sheet with eight notes and two chords: built and painted from its key, and
// shown again for an equal key (which keeps the item as it is).
#include "page/bar_view.h"
#include "buses/frame_scheduler.h"
#include "buses/view_flags.h"
#include "gui_bench_main.h"
#include "page/bar_memo.h"
#include "page/selection_model.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_scope.h"

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace cv;

namespace {

BarPtr eightNotesTwoChords() {
    QList<Note> notes;
    const int pitches[] = {72, 74, 76, 77, 79, 77, 76, 74};
    for (int i = 0; i < 8; ++i)
        notes << Note{.startBeat = i * 0.5, .lengthBeats = 0.5, .pitchMidi = pitches[i]};
    return Bar::make(
        {.chordBars = {ChordBar{.lengthBeats = 2, .chord = QStringLiteral("Dm7")},
                       ChordBar{.startBeat = 2, .lengthBeats = 2, .chord = QStringLiteral("G7")}},
         .notes = notes});
}

struct Page {
    MemoryPreferenceStore store;
    AppSettingsController controller{AppSettings{.schemeName = CvSchemeName::hell}, store};
    AppSettingsScope settings{controller};
    PrintModeController printMode;
    PrintModeScope printScope{printMode};
    SelectionModel selection;
    KeySigScope keySig;
    FrameScheduler frames;
    QGraphicsScene scene;
    QGraphicsRectItem* line = new QGraphicsRectItem;
    std::shared_ptr<BarLineLink> link = std::make_shared<BarLineLink>();
    QImage image{300, 180, QImage::Format_ARGB32_Premultiplied};

    Page() { scene.addItem(line); }
    SheetScopes scopes() {
        return {.settings = &settings,
                .printMode = &printScope,
                .selection = &selection,
                .keySig = &keySig,
                .frames = &frames};
    }
    void paint() {
        QPainter p(&image);
        scene.render(&p, QRectF(0, 0, 300, 180), QRectF(0, 0, 300, 180));
    }
};

BarKey keyOf(const BarPtr& bar) {
    BarKey k;
    k.bar = bar;
    k.globalIndex = 1;
    k.voicings = {{50, 53, 57, 60}, {43, 47, 50, 53}};
    return k;
}

void buildAndPaintOneBar(benchmark::State& state) {
    Page page;
    const BarPtr bar = eightNotesTwoChords();
    const LineBarCallbacks callbacks(page.link, 0);
    for (auto _ : state) {
        BarMemo memo;
        BarView* view = memo.show(keyOf(bar), {}, callbacks, page.scopes(), page.line);
        view->setSize(QSizeF(280, 140));
        page.paint();
        page.frames.flush();
        benchmark::DoNotOptimize(view);
        // A rebuild replaces the bar's item: without this, each step painted every bar built before it.
        memo.clear();
    }
}
BENCHMARK(buildAndPaintOneBar)->Unit(benchmark::kMicrosecond);

void reuseForAnEqualKey(benchmark::State& state) {
    Page page;
    const BarPtr bar = eightNotesTwoChords();
    const LineBarCallbacks callbacks(page.link, 0);
    BarMemo memo;
    memo.show(keyOf(bar), {}, callbacks, page.scopes(), page.line)->setSize(QSizeF(280, 140));
    for (auto _ : state) {
        // The line computes a fresh key with new lists; equal content keeps the item.
        BarView* view = memo.show(keyOf(bar), {}, callbacks, page.scopes(), page.line);
        benchmark::DoNotOptimize(view);
    }
}
BENCHMARK(reuseForAnEqualKey)->Unit(benchmark::kNanosecond);

} // namespace

CV_GUI_BENCHMARK_MAIN()
