// One step of the guided tour over the real window with a 300-bar song, from the key press through
// the measuring of the new target (and, on the menu steps, the picture of the menu one frame later)
// to the repainted window; the steps are taken in turn, so the mean covers all eleven moves.
#include "dialogs/tour/tutorial.h"
#include "gui_bench_main.h"
#include "shell_bench_frame.h"

#include <QKeyEvent>
#include <QVariantAnimation>

using namespace cv;

namespace {

void BM_OneTourStepOn300Bars(benchmark::State& state) {
    bench::Frame f;
    f.adopt(0, bench::songOfBars(300));
    f.shell->dialogOpeners().tutorial();
    f.settle();
    auto* layer = f.shell->findChild<TutorialLayer*>(QStringLiteral("TutorialOverlay"));
    if (!layer) {
        state.SkipWithError("no tour");
        return;
    }
    if (auto* fade = layer->findChild<QVariantAnimation*>(QStringLiteral("TutorialFadeIn")))
        fade->setCurrentTime(fade->duration());
    f.settle();
    f.paint();
    for (auto _ : state) {
        if (layer->index() == 11) {
            state.PauseTiming();
            layer->go(0);
            f.settle();
            state.ResumeTiming();
        }
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(layer, &right);
        f.settle();
        f.paint();
    }
    f.report(state);
}
BENCHMARK(BM_OneTourStepOn300Bars)->Unit(benchmark::kMillisecond);

} // namespace

CV_GUI_BENCHMARK_MAIN();
