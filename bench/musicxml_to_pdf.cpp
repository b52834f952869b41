// A MusicXML lead sheet to a PDF as the program does it: the file imported into a new tab, the page
// laid out, and the sheet exported (print preview, capture, JPEG pages, libharu, file). A 34-bar
// lead sheet and a one-bar score, so that the cost of the music can be told from the fixed cost of
// an export; "cpu_ms" counts every thread of the process.
#include "buses/frame_scheduler.h"
#include "buses/noten_ablage.h"
#include "buses/tab_buses.h"
#include "gui_bench_main.h"
#include "page/page_export.h"
#include "page_tab.h"
#include "platform/file_dialogs.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_scope.h"
#include "sheet/engrave/paint/music_fonts.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>

using namespace cv;

namespace {

struct ImportTab : PageTab {
    ImportTab() : PageTab({.printModeFollows = true}) {}
};

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void musicXmlToPdf(benchmark::State& state, const char* file) {
    const QString source = QStringLiteral(CV_BENCH_DATA_DIR "/") + QString::fromLatin1(file);
    if (!QFile::exists(source)) {
        state.SkipWithError("the lead sheet is missing");
        return;
    }
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("sheet.pdf"));
    double cpu = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        const double cpuBefore = processCpuMs();
        // A new tab each time, as for a file opened from the desktop.
        ImportTab tab;
        ScriptedFileDialogs dialogs;
        auto* exporter = new PageExport(
            *tab.page, PageExportServices{.fileDialogs = &dialogs, .fontFolder = defaultFontFolder()});
        exporter->runMusicXmlImport(source);
        tab.settleWithEvents();
        dialogs.script(target);
        bool done = false;
        exporter->runPdfExport().then(exporter, [&done](const Done&) { done = true; });
        while (!done) {
            tab.frames.flush();
            QCoreApplication::processEvents();
        }
        cpu += processCpuMs() - cpuBefore;
        bytes = QFile(target).size();
        if (tab.page->song()->bars.isEmpty()) state.SkipWithError("nothing imported");
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["pdf_kB"] = double(bytes) / 1024.0;
}
BENCHMARK_CAPTURE(musicXmlToPdf, leadSheet34Bars, "lead_sheet_34_bars.musicxml")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);
BENCHMARK_CAPTURE(musicXmlToPdf, oneBar, "lead_sheet_1_bar.musicxml")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

} // namespace

CV_GUI_BENCHMARK_MAIN()
