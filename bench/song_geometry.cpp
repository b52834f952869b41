// Line starts and bar start beats of a fresh song object (nothing cached yet), by bar count.
#include "model/song_geometry.h"

#include <benchmark/benchmark.h>

using namespace cv;

namespace {

// A lead sheet with a time signature change every 16 bars, some rests and line breaks.
QList<BarPtr> leadSheetBars(int count) {
    QList<BarPtr> bars;
    for (int i = 0; i < count; ++i) {
        Bar b;
        // Bars 0, 16, 32 set 4/4 and bars 8, 24, 40 set 3/4; the bars between leave the time
        // signature unset.
        if (i % 16 == 8) {
            b.timeSigNumerator = 3;
            b.timeSigDenominator = 4;
        } else if (i % 16 == 0) {
            b.timeSigNumerator = 4;
            b.timeSigDenominator = 4;
        }
        if (i % 40 == 20) b.multiRestCount = 3;
        // Covers the three bars that the rest counts, such as 20 to 22 or 60 to 62, so that none
        // of them gets a chord.
        const bool inRest = i % 40 >= 20 && i % 40 <= 22;
        // Every thirteenth bar, from bar 0 on, also stays without a chord.
        if (!inRest && i % 13 != 0) {
            b.chordBars = {ChordBar{.startBeat = 0, .lengthBeats = 4, .chord = QStringLiteral("C7")}};
        }
        b.breakAfter = i % 24 == 23;
        bars << Bar::make(std::move(b));
    }
    return bars;
}

void lineStartsAndEveryStartBeat(benchmark::State& state) {
    // The bars are made once outside the timing; each iteration wraps the same bar objects in a
    // new song.
    const QList<BarPtr> bars = leadSheetBars(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const SongPtr song = Song::make({.bars = bars}); // a new object: nothing cached
        benchmark::DoNotOptimize(lineStarts(*song).size());
        double sum = 0;
        // Runs one past the last bar on purpose: that index gives the beat where the song ends.
        for (int i = 0; i <= bars.size(); ++i)
            sum += barStartBeat(*song, i);
        benchmark::DoNotOptimize(sum);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(lineStartsAndEveryStartBeat)->Arg(100)->Arg(1000)->Complexity();

void everyLineSlotsAndBarAtEveryBeat(benchmark::State& state) {
    const QList<BarPtr> bars = leadSheetBars(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const SongPtr song = Song::make({.bars = bars});
        int slotCount = 0;
        // lineCount() is asked again before every line, so its repeated calls are part of the
        // measured time.
        for (int line = 0; line < lineCount(*song); ++line)
            slotCount += slotsInLine(*song, line);
        int last = 0;
        const double end = barStartBeat(*song, static_cast<int>(bars.size()));
        // Stops before the end beat, so each lookup falls inside the song. Steps of 1.0 add up
        // without rounding error.
        for (double beat = 0; beat < end; beat += 1.0)
            last = barIndexAtBeat(*song, beat);
        for (int i = 0; i < bars.size(); ++i)
            benchmark::DoNotOptimize(soundingChordsAt(*song, i));
        // Using both results keeps the compiler from dropping the loops that produced them.
        benchmark::DoNotOptimize(slotCount + last);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(everyLineSlotsAndBarAtEveryBeat)->Arg(100)->Arg(1000)->Complexity();

} // namespace

BENCHMARK_MAIN();
