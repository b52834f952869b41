// Playback order and arrangement check of a song with nested repeats, voltas and a D.S. al Coda,
// by bar count.
#include "model/playback_order.h"
#include "model/arrangement_check.h"

#include <benchmark/benchmark.h>

using namespace cv;

namespace {

// Sections of 16 bars: a repeat over the section with first and second endings, a shorter repeat
// inside it; a segno near the start, To Coda, D.S. al Coda and the coda near the end.
SongPtr arrangedSong(int count) {
    QList<BarPtr> bars;
    QList<VoltaPairPtr> voltas;
    for (int i = 0; i < count; ++i) {
        Bar b;
        const int k = i % 16, section = i - k;
        if (k == 0) b.leadingRepeat = true;
        if (k == 4) b.endBarline = Barline::repeatStart;
        if (k == 7) b.endBarline = Barline::repeatEnd;
        if (k == 14 && section + 15 < count) {
            b.endBarline = Barline::repeatEnd;
            voltas << VoltaPair::make(section + 14, section + 14, section + 15, section + 15);
        }
        if (k == 0) b.sectionLabel = QStringLiteral("A");
        b.chordBars = {ChordBar{.startBeat = 0, .lengthBeats = 4, .chord = QStringLiteral("Dm7")}};
        bars << Bar::make(std::move(b));
    }
    const auto set = [&](int i, Bar::Changes c) {
        if (i >= 0 && i < count) bars[i] = bars[i]->copyWith(c);
    };
    set(2, {.segnoMarker = true});
    set(count - 6, {.jumpInstruction = JumpInstruction::toCoda});
    set(count - 3, {.jumpInstruction = JumpInstruction::dsAlCoda});
    set(count - 2, {.codaMarker = true});
    return Song::make({.bars = bars, .voltaPairs = voltas});
}

void playbackOrder(benchmark::State& state) {
    const SongPtr song = arrangedSong(static_cast<int>(state.range(0)));
    qsizetype length = 0;
    for (auto _ : state) {
        const PlaybackExpansion e = expandPlaybackOrderDetailed(*song);
        length = e.order.size();
        benchmark::DoNotOptimize(e.jumps.size());
    }
    state.counters["orderLength"] = static_cast<double>(length);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(playbackOrder)->Arg(100)->Arg(500)->Arg(1000)->Complexity();

void arrangementCheck(benchmark::State& state) {
    const SongPtr song = arrangedSong(static_cast<int>(state.range(0)));
    qsizetype findings = 0, runs = 0;
    for (auto _ : state) {
        const ArrangementReport r = checkArrangement(*song);
        findings = r.issues.size();
        runs = r.segments.size();
        benchmark::DoNotOptimize(r.order.size());
    }
    state.counters["findings"] = static_cast<double>(findings);
    state.counters["runs"] = static_cast<double>(runs);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(arrangementCheck)->Arg(100)->Arg(500)->Arg(1000)->Complexity();

} // namespace

BENCHMARK_MAIN();
