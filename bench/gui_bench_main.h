/*
 * Supplies a macro that expands to a complete main, for use once at file scope in place of
 * BENCHMARK_MAIN.
 */
#pragma once
// The main function of a benchmark that draws: an offscreen application with the music fonts
// registered, then the benchmarks of its file.
#include "sheet/engrave/paint/music_fonts.h"

#include <QApplication>
#include <benchmark/benchmark.h>

// The order matters: QApplication picks its platform while it is constructed, so the variable is
// set first, and fonts can be registered only once the application exists. Qt removes its own
// options from argv before the benchmark library parses the rest.
#define CV_GUI_BENCHMARK_MAIN()                                                                              \
    int main(int argc, char** argv) {                                                                        \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                             \
        QApplication app(argc, argv);                                                                        \
        cv::registerMusicFonts(cv::defaultFontFolder());                                                     \
        benchmark::Initialize(&argc, argv);                                                                  \
        benchmark::RunSpecifiedBenchmarks();                                                                 \
        benchmark::Shutdown();                                                                               \
        return 0;                                                                                            \
    }
