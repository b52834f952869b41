// The frame around the sheet as the user drives it, each step until the window has repainted what
// changed (a frame at 60 Hz is 16.7 ms): switching between eight tabs of 300 bars, one Shift+wheel zoom
// step on a 300-bar page, Ctrl+N to the first painted new tab, and the File menu opening with 15
// recent files and 20 presets. The offscreen window repaints its damaged region into its backing store
// in software, as the screen's does. "window_paint_ms", outside the timed step, is a paint of the
// whole 1280 × 820 window on top of that, for comparison with a full-window repaint.
#include "gui_bench_main.h"
#include "platform/text_file.h"
#include "shell/cv_workspace.h"
#include "shell/menu_bar.h"
#include "shell_bench_frame.h"
#include "widgets/popup_overlay.h"

#include <QDir>
#include <QGraphicsView>
#include <QWheelEvent>

using namespace cv;

namespace {

using bench::Frame;
using bench::songOfBars;

void BM_SwitchBetweenEightTabsOf300Bars(benchmark::State& state) {
    Frame f;
    const SongPtr song = songOfBars(300);
    f.adopt(0, song);
    for (int i = 1; i < 8; ++i) {
        f.shell->neuerTab();
        f.settle();
        f.adopt(i, song);
    }
    f.paint();
    int next = 0;
    for (auto _ : state) {
        next = (next + 1) % 8;
        f.shell->tabWechselnAuf(next);
        f.settle();
        state.PauseTiming();
        f.paint();
        state.ResumeTiming();
    }
    f.report(state);
}
BENCHMARK(BM_SwitchBetweenEightTabsOf300Bars)->Unit(benchmark::kMillisecond);

void BM_OneWheelZoomStepOn300Bars(benchmark::State& state) {
    Frame f;
    f.adopt(0, songOfBars(300));
    CvWorkspace* workspace = f.shell->workspaceOf(f.shell->activeTab());
    QWidget* viewport = workspace->view()->viewport();
    f.shell->activeTab().zoom().setZoom(1.0);
    f.settle();
    f.paint();
    const QPointF at(400, 300);
    bool in = true;
    for (auto _ : state) {
        QWheelEvent e(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, in ? 120 : -120), Qt::NoButton,
                      Qt::ShiftModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &e);
        f.settle();
        state.PauseTiming();
        f.paint();
        state.ResumeTiming();
        in = !in;
    }
    f.report(state);
}
BENCHMARK(BM_OneWheelZoomStepOn300Bars)->Unit(benchmark::kMillisecond);

void BM_CtrlNToTheFirstPaintedTab(benchmark::State& state) {
    Frame f;
    f.adopt(0, songOfBars(300));
    f.paint();
    for (auto _ : state) {
        f.shell->runIntent(ShellIntent::newSong);
        f.settle();
        state.PauseTiming();
        f.paint();
        f.shell->tabSchliessen(f.shell->tabCount() - 1);
        f.settle();
        state.ResumeTiming();
    }
    f.report(state);
}
BENCHMARK(BM_CtrlNToTheFirstPaintedTab)->Unit(benchmark::kMillisecond);

void BM_FileMenuWith15RecentFilesAnd20Presets(benchmark::State& state) {
    Frame f;
    for (int i = 0; i < 15; ++i)
        f.shell->recentFiles().add(f.dir.filePath(QStringLiteral("song %1.cvt").arg(i)),
                                   QStringLiteral("bm"));
    const QString folder = f.dir.filePath(QStringLiteral("presets"));
    QDir().mkpath(folder);
    for (int i = 0; i < 20; ++i)
        writeTextFile(QStringLiteral("%1/preset %2.cvt").arg(folder).arg(i),
                      CvtFile::encode(*Song::make({})));
    f.shell->presetBus().setFolder(folder, std::nullopt);
    f.shell->presetBus().refresh();
    f.settle();
    MenuTrigger* file = f.shell->menuBar()->trigger(0);
    for (auto _ : state) {
        file->open();
        f.settle();
        state.PauseTiming();
        f.paint();
        file->schliessen();
        f.settle();
        state.ResumeTiming();
    }
    f.report(state);
}
BENCHMARK(BM_FileMenuWith15RecentFilesAnd20Presets)->Unit(benchmark::kMillisecond);

} // namespace

CV_GUI_BENCHMARK_MAIN();
