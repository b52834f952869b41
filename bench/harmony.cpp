// Harmony analysis of a 200-bar song: key guess from chords and melody, and the suggested
// progression over all bars.
#include "model/chord_guess.h"
#include "model/key_guess.h"

#include <benchmark/benchmark.h>

using namespace cv;

namespace {

// 200 bars in 4/4: a chord per bar from a I–vi–ii–V–iii–IV–V7–I cycle in G major, four melody
// notes per bar from its chord and scale, a section label every 16 bars.
QList<BarPtr> song200() {
    static const char* chords[] = {"G", "Em7", "Am7", "D7", "Bm", "C", "D7", "G"};
    static const int roots[] = {67, 64, 69, 62, 71, 60, 62, 67};
    static const int scale[] = {0, 2, 4, 5, 7, 9, 11};
    QList<BarPtr> bars;
    for (int i = 0; i < 200; ++i) {
        const int c = i % 8;
        QList<Note> notes;
        for (int k = 0; k < 4; ++k) {
            const int pitch = roots[c] + (k % 2 == 0 ? (k == 0 ? 0 : 7) : scale[(i + k) % 7] % 5);
            notes.append({.startBeat = double(k), .lengthBeats = 1.0, .pitchMidi = pitch});
        }
        Bar b{.chordBars = {{.startBeat = 0, .lengthBeats = 4, .chord = QString::fromLatin1(chords[c])}},
              .notes = notes};
        if (i % 16 == 0) b.sectionLabel = QString(QChar(u'A' + (i / 16) % 26));
        bars.append(Bar::make(std::move(b)));
    }
    return bars;
}

void BM_KeyGuess(benchmark::State& state) {
    const QList<BarPtr> bars = song200();
    for (auto _ : state) {
        HarmonyResult r = analyzeHarmony(bars);
        benchmark::DoNotOptimize(r);
        QList<KeyDoubt> d = explainKeyDoubt(r, bars);
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(state.iterations() * bars.size());
}
BENCHMARK(BM_KeyGuess)->Unit(benchmark::kMicrosecond);

void BM_SuggestProgression(benchmark::State& state) {
    const QList<BarPtr> bars = song200();
    const KeyGuess key = analyzeHarmony(bars).candidates.first();
    const bool sevenths = state.range(0) != 0;
    for (auto _ : state) {
        QList<ProgressionStep> steps = suggestProgression(bars, key, sevenths);
        benchmark::DoNotOptimize(steps);
    }
    state.SetItemsProcessed(state.iterations() * bars.size());
}
BENCHMARK(BM_SuggestProgression)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_GuessChordsForBars(benchmark::State& state) {
    const QList<BarPtr> bars = song200();
    const KeyGuess key = analyzeHarmony(bars).candidates.first();
    for (auto _ : state) {
        QMap<int, QList<ChordGuess>> m = guessChordsForBars(bars, key, false);
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations() * bars.size());
}
BENCHMARK(BM_GuessChordsForBars)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
