// Song file encode and decode of a 500-bar song with chords, notes and lyrics in every bar.
#include "model/cvt_file.h"

#include <benchmark/benchmark.h>

using namespace cv;

namespace {

SongPtr makeSong(int barCount) {
    const QStringList chords{QStringLiteral("Cmaj7"), QStringLiteral("Am7"), QStringLiteral("Dm7"),
                             QStringLiteral("G7b9")};
    QList<BarPtr> bars;
    for (int i = 0; i < barCount; ++i) {
        QList<Note> notes;
        // Eight half-beat notes fill beats 0 to 4. Pitches wrap within 60 to 71: bar 10 starts 70,
        // 71, 60.
        for (int n = 0; n < 8; ++n) {
            notes.push_back({.startBeat = n * 0.5, .lengthBeats = 0.5, .pitchMidi = 60 + (i + n) % 12});
        }
        // The second chord is the next in the list, so bar 3 has G7b9 and then Cmaj7. The bar
        // number makes each lyric different.
        bars.push_back(
            Bar::make({.chordBars = {{.startBeat = 0, .lengthBeats = 2, .chord = chords[i % 4]},
                                     {.startBeat = 2, .lengthBeats = 2, .chord = chords[(i + 1) % 4]}},
                       .notes = notes,
                       .lyrics = QStringLiteral("la la la lied %1").arg(i)}));
    }
    return Song::make({.title = QStringLiteral("Benchmark"), .bars = bars});
}

void BM_Encode(benchmark::State& state) {
    // Built before the loop, so only the encoding is timed.
    const SongPtr song = makeSong(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(CvtFile::encode(*song));
    state.SetComplexityN(state.range(0));
}

void BM_Decode(benchmark::State& state) {
    // The input comes from the encoder itself, once and untimed, so both benchmarks work on the
    // same song at a given size.
    const QString text = CvtFile::encode(*makeSong(static_cast<int>(state.range(0))));
    // Counts UTF-8 bytes, not the UTF-16 units that QString::size() would give.
    state.counters["bytes"] = static_cast<double>(text.toUtf8().size());
    for (auto _ : state)
        benchmark::DoNotOptimize(CvtFile::decode(text));
    state.SetComplexityN(state.range(0));
}

} // namespace

// Complexity() fits the growth over the bar counts that each run passes to SetComplexityN.
BENCHMARK(BM_Encode)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_Decode)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK_MAIN();
