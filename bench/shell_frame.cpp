// The frame around the sheet as the user drives it, each step to the repainted window (a frame at
// 60 Hz is 16.7 ms); "window_paint_ms" is the part spent painting the whole 1280 × 820 window in
// software, which a screen update of only the changed region does not pay in full: switching between eight
// tabs of 300 bars, one Shift+wheel zoom step on a 300-bar page, Ctrl+N to the first painted new tab, and the
// File menu opening with 15 recent files and 20 presets.
#include "audio/audio_engine.h"
#include "buses/frame_scheduler.h"
#include "buses/status_overlay_controller.h"
#include "gui_bench_main.h"
#include "io/zwischenspeicher.h"
#include "model/cvt_file.h"
#include "platform/bookmark_service.h"
#include "platform/file_dialogs.h"
#include "platform/memory_preference_store.h"
#include "platform/secure_bookmarks.h"
#include "platform/standard_folders.h"
#include "platform/text_file.h"
#include "platform/timer_source.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_scope.h"
#include "settings/preset_store.h"
#include "shell/cv_app_shell.h"
#include "shell/cv_workspace.h"
#include "shell/menu_bar.h"
#include "widgets/popup_overlay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWheelEvent>

using namespace cv;

namespace {

SongPtr songOfBars(int count) {
    const QStringList changes{"Cmaj7", "Am7", "Dm7", "G7", "Em7", "A7", "Dm7", "G7"};
    SongFields f;
    f.title = QStringLiteral("Long Road");
    for (int i = 0; i < count; ++i) {
        Bar bar;
        bar.chordBars = {ChordBar{.lengthBeats = 2, .chord = changes[i % 8]},
                         ChordBar{.startBeat = 2, .lengthBeats = 2, .chord = changes[(i + 3) % 8]}};
        if (i % 3 == 0)
            bar.notes = {Note{.lengthBeats = 1, .pitchMidi = 72},
                         Note{.startBeat = 1, .lengthBeats = 3, .pitchMidi = 74}};
        bar.lyrics = QStringLiteral("la la");
        f.bars.append(Bar::make(std::move(bar)));
    }
    return Song::make(std::move(f));
}

// A shell with its real services on a temporary folder, shown at the default window size.
struct Frame {
    QTemporaryDir dir;
    MemoryPreferenceStore preferences;
    PathBookmarkService bookmarkService;
    CvSecureBookmarks bookmarks{bookmarkService};
    FixedStandardFolders folders{dir.path(), dir.path()};
    PresetStore presets{bookmarks, folders};
    Zwischenspeicher backups{folders};
    ManualTimerSource timers;
    FrameScheduler frames;
    AppSettingsController settings{AppSettings{}, preferences};
    AppSettingsScope settingsScope{settings};
    StatusOverlayController status{timers};
    StatusOverlayScope statusScope{status};
    ScriptedFileDialogs fileDialogs;
    std::unique_ptr<CvAppShell> shell;
    QImage canvas{1280, 820, QImage::Format_ARGB32_Premultiplied};

    Frame() {
        settings.setAskTitleOnNewSong(false);
        shell = std::make_unique<CvAppShell>(ShellServices{settingsScope,
                                                           statusScope,
                                                           frames,
                                                           timers,
                                                           preferences,
                                                           presets,
                                                           std::make_unique<AudioEngine>(),
                                                           nullptr,
                                                           &bookmarks,
                                                           &backups,
                                                           {},
                                                           &fileDialogs});
        shell->resize(1280, 820);
        shell->show();
        settle();
    }
    ~Frame() { shell.reset(); }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            frames.flush();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // The whole window painted as the screen would show it; the time it took is kept apart.
    void paint() {
        QElapsedTimer clock;
        clock.start();
        QPainter p(&canvas);
        shell->render(&p);
        paintNs += clock.nsecsElapsed();
        ++paints;
    }
    // The mean paint of the whole window, in ms, as a counter of `state`.
    void report(benchmark::State& state) const {
        if (paints > 0) state.counters["window_paint_ms"] = double(paintNs) / paints / 1e6;
    }
    qint64 paintNs = 0;
    int paints = 0;
    void adopt(int tab, const SongPtr& song) {
        shell->tab(tab).songIo().requestAdopt(song);
        settle();
    }
};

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
        f.paint();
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
        f.paint();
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
        f.paint();
        state.PauseTiming();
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
        f.paint();
        state.PauseTiming();
        file->schliessen();
        f.settle();
        state.ResumeTiming();
    }
    f.report(state);
}
BENCHMARK(BM_FileMenuWith15RecentFilesAnd20Presets)->Unit(benchmark::kMillisecond);

} // namespace

CV_GUI_BENCHMARK_MAIN();
