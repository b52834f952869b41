// The sheet's PDF export through the page (print preview, capture band by band, JPEG, libharu,
// file) for the 64-bar test song and a 300-bar song, with the memory the export adds at its peak;
// and the page's cost per playback position tick while a 300-bar song plays.
#include "page/page_export.h"
#include "audio/audio_engine.h"
#include "buses/frame_scheduler.h"
#include "buses/noten_ablage.h"
#include "buses/tab_buses.h"
#include "gui_bench_main.h"
#include "page/page_playback.h"
#include "page_tab.h"
#include "platform/file_dialogs.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_scope.h"
#include "sheet/engrave/paint/music_fonts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fstream>
#include <string>

using namespace cv;

namespace {

SongPtr chart(int bars) {
    const QStringList changes{"Cmaj7", "Am7", "Dm7", "G7", "Em7", "A7", "Dm7", "G7"};
    SongFields f;
    f.title = QStringLiteral("Long Road");
    f.composer = QStringLiteral("Bench");
    f.tempoBpm = 120;
    for (int i = 0; i < bars; ++i) {
        Bar bar;
        bar.chordBars = {ChordBar{.lengthBeats = 2, .chord = changes[i % 8]},
                         ChordBar{.startBeat = 2, .lengthBeats = 2, .chord = changes[(i + 3) % 8]}};
        bar.lyrics = QStringLiteral("la la");
        if (i % 16 == 0) bar.sectionLabel = QStringLiteral("S%1").arg(i / 16 + 1);
        f.bars.append(Bar::make(std::move(bar)));
    }
    return Song::make(std::move(f));
}

// A field of /proc/self/status in kB.
long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    return 0;
}

// Starts a new peak: the kernel forgets the resident high-water mark.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Tab : PageTab {
    explicit Tab(AudioEngine* engine = nullptr) : PageTab({.engine = engine, .printModeFollows = true}) {}
};

void pdfExport(benchmark::State& state) {
    const int bars = int(state.range(0));
    Tab tab;
    tab.page->setSong(chart(bars));
    tab.settleWithEvents();
    QTemporaryDir dir;
    ScriptedFileDialogs dialogs;
    auto* exporter = new PageExport(
        *tab.page, PageExportServices{.fileDialogs = &dialogs, .fontFolder = defaultFontFolder()});
    long added = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        const QString target = dir.filePath(QStringLiteral("bench.pdf"));
        dialogs.script(target);
        const long before = statusKb("VmRSS");
        resetPeak();
        bool done = false;
        exporter->runPdfExport().then(exporter, [&done](const Done&) { done = true; });
        while (!done) {
            tab.frames.flush();
            QCoreApplication::processEvents();
        }
        added = std::max(added, statusKb("VmHWM") - before);
        bytes = QFile(target).size();
    }
    state.counters["peak_added_MB"] = double(added) / 1024.0;
    state.counters["pdf_MB"] = double(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(pdfExport)->Arg(64)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the page does for one 16 ms tick of a playing 300-bar song: the engine publishes its
// position, the cursor moves (the follow checks its bar); no line is rebuilt.
void positionTick(benchmark::State& state) {
    qputenv("SDL_AUDIODRIVER", "dummy");
    AudioEngine engine(AudioEngineParts{
        .soundFont = SoundFontSource::fromFile(QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2"))});
    Tab tab(&engine);
    tab.page->setSong(chart(300));
    tab.settleWithEvents();
    engine.play(false, 0);
    if (!engine.isPlaying() || !engine.streaming()) {
        state.SkipWithError("the engine does not stream");
        return;
    }
    const int builds = tab.page->buildCount();
    const double startBeat = tab.page->playback().state().audioCursorBeat;
    for (auto _ : state) {
        // 16 ms of playing between ticks, so that every tick brings a new position.
        state.PauseTiming();
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 16)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        state.ResumeTiming();
        engine.positionTick();
        tab.frames.flush(); // the follow's scrolling after the frame
        benchmark::DoNotOptimize(tab.page->playback().state().audioCursorBeat);
    }
    state.counters["page_builds"] = tab.page->buildCount() - builds;
    state.counters["beats_moved"] = tab.page->playback().state().audioCursorBeat - startBeat;
    engine.stop();
}
BENCHMARK(positionTick)->Unit(benchmark::kMicrosecond)->Iterations(300);

} // namespace

CV_GUI_BENCHMARK_MAIN()
