// The top toolbar and the WAV export as the user meets them. BM_WavExportFiveMinutes: a five-minute
// song (chords and an eighth-note melody) exported to WAV through the shell's export run, from the
// request to the written file, on the application's General MIDI SoundFont; "longest_turn_ms" is the
// longest gap between two turns of the event loop while it renders (a frame is 16.7 ms).
// BM_ToolbarRefreshAfterSettingsChange: one refresh of the whole toolbar after a setting changed.
#include "audio/audio_engine.h"
#include "audio/sound_font_asset.h"
#include "buses/frame_scheduler.h"
#include "buses/status_overlay_controller.h"
#include "gui_bench_main.h"
#include "platform/file_dialogs.h"
#include "platform/memory_preference_store.h"
#include "platform/timer_source.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_scope.h"
#include "shell/audio_export_run.h"
#include "shell/dokument_tab.h"
#include "shell/top_toolbar.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <ctime>

using namespace cv;

namespace {

SongPtr fiveMinuteSong() {
    const QStringList chords = {"Cmaj7", "Am7", "Dm7", "G7", "Em7", "A7", "Dm9", "G13"};
    const int scale[] = {60, 62, 64, 65, 67, 69, 71, 72};
    QList<BarPtr> bars;
    for (int b = 0; b < 150; ++b) { // 150 bars of 4/4 at 120 bpm: 300 s
        QList<Note> notes;
        for (int e = 0; e < 8; ++e)
            notes << Note{
                .startBeat = e * 0.5, .lengthBeats = 0.5, .pitchMidi = scale[(b * 3 + e * 5) % 8] + 12};
        bars << Bar::make(
            {.chordBars = {{.lengthBeats = 4, .chord = chords[b % chords.size()]}}, .notes = notes});
    }
    return Song::make({.tempoBpm = 120, .bars = bars});
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void BM_WavExportFiveMinutes(benchmark::State& state) {
    const QString soundFont = generalMidiSoundFontPath();
    if (soundFont.isEmpty()) return state.SkipWithError("General MIDI SoundFont not installed");
    MemoryPreferenceStore preferences;
    AppSettingsController settings{AppSettings{}, preferences};
    AppSettingsScope scope{settings};
    ManualTimerSource timers;
    StatusOverlayController status{timers};
    StatusOverlayScope statusScope{status};
    ScriptedFileDialogs dialogs;
    AudioEngine engine;
    engine.song = fiveMinuteSong();
    QWidget host;
    host.resize(1000, 700);
    host.show();
    QTemporaryDir dir;
    AudioExportRuns runs({.engine = engine,
                          .settings = scope,
                          .dialogs = &dialogs,
                          .status = &statusScope,
                          .message = [](const QString&) {},
                          .title = [] { return QStringLiteral("Five minutes"); },
                          .fileBaseName = [] { return std::optional<QString>(); }},
                         &host);
    double longestTurnMs = 0, longestAt = 0, longestCpuMs = 0, seconds = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        const QString target = dir.filePath(QStringLiteral("five.wav"));
        dialogs.script(target);
        QEventLoop loop;
        QObject::connect(&runs, &AudioExportRuns::exportEnded, &loop, &QEventLoop::quit);
        // A timer that wants every turn: the gaps between its ticks are the turns of the loop.
        QElapsedTimer turn, clock;
        QTimer ticker;
        ticker.setInterval(0);
        // The interface thread's own processor time per turn as well: on a shared machine the wall
        // clock also counts the time the thread waited for a core.
        double turnCpuStart = threadCpuMs();
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (turn.nsecsElapsed() / 1e6 > longestTurnMs) {
                longestTurnMs = turn.nsecsElapsed() / 1e6;
                longestAt = clock.nsecsElapsed() / 1e9;
            }
            const double cpu = threadCpuMs();
            longestCpuMs = std::max(longestCpuMs, cpu - turnCpuStart);
            turnCpuStart = cpu;
            turn.restart();
        });
        clock.start();
        turn.start();
        turnCpuStart = threadCpuMs();
        ticker.start();
        runs.runWavExport();
        loop.exec();
        ticker.stop();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        bytes = QFileInfo(target).size();
        seconds += double(bytes - 44) / 2 / 44100;
    }
    state.counters["longest_turn_ms"] = longestTurnMs;
    state.counters["longest_turn_at_s"] = longestAt;
    state.counters["longest_turn_cpu_ms"] = longestCpuMs;
    state.counters["file_mb"] = bytes / 1e6;
    state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WavExportFiveMinutes)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

void BM_ToolbarRefreshAfterSettingsChange(benchmark::State& state) {
    MemoryPreferenceStore preferences;
    AppSettingsController settings{AppSettings{}, preferences};
    AppSettingsScope scope{settings};
    FrameScheduler frames;
    DokumentTab tab(frames);
    CvTopToolbar toolbar(scope, frames, nullptr);
    toolbar.setInputs({.barMutation = &tab.barMutation(),
                       .zoom = &tab.zoom(),
                       .pdfExport = &tab.pdfExport(),
                       .printMode = &tab.printMode(),
                       .songInfo = &tab.songInfo(),
                       .undoRedo = &tab.undoRedo(),
                       .noteEdit = &tab.noteEdit(),
                       .chordNotesMode = &tab.chordNotesMode(),
                       .barsSelected = &tab.barsSelected()});
    toolbar.resize(1600, CvTopToolbar::kHeight);
    toolbar.show();
    frames.flush();
    QCoreApplication::processEvents();
    bool on = false;
    for (auto _ : state) {
        on = !on;
        settings.setMetronomeOn(on); // the scope refreshes the toolbar at once
        frames.flush();
    }
}
BENCHMARK(BM_ToolbarRefreshAfterSettingsChange)->Unit(benchmark::kMicrosecond);

} // namespace

CV_GUI_BENCHMARK_MAIN();
