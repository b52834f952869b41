// One manual note placed and committed (with normalisation) in songs of growing length. Bars are
// shared between song versions, so the cost may grow with the song only by the bar list copy and
// the normalisation's walk over the bars.
#include "model/song.h"
#include "sheet/edit/edit_document.h"
#include "sheet/edit/note_ops.h"

#include <benchmark/benchmark.h>

using namespace cv;

namespace {

SongPtr leadSheet(int count) {
    QList<BarPtr> bars;
    for (int i = 0; i < count; ++i) {
        Bar b;
        b.chordBars = {ChordBar{.startBeat = 0, .lengthBeats = 2, .chord = QStringLiteral("Cmaj7")},
                       ChordBar{.startBeat = 2, .lengthBeats = 2, .chord = QStringLiteral("A7")}};
        b.notes = {Note{.startBeat = 0, .lengthBeats = 1, .pitchMidi = 64},
                   Note{.startBeat = 1, .lengthBeats = 1, .pitchMidi = 65, .bowToNext = BowToNext::slur},
                   Note{.startBeat = 2, .lengthBeats = 2, .pitchMidi = 67, .bowToNext = BowToNext::tie}};
        bars << Bar::make(b);
    }
    SongFields f;
    f.bars = bars;
    return Song::make(f);
}

void BM_PlaceNoteAndCommit(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    EditDocument doc(leadSheet(count));
    int i = 0;
    for (auto _ : state) {
        const int bar = (i * 37) % count;
        const Note n{.startBeat = 1.0, .lengthBeats = (i % 2) ? 0.5 : 1.0, .pitchMidi = 60 + i % 12};
        doc.apply(placeNoteInBar(*doc.song(), bar, n));
        benchmark::DoNotOptimize(doc.song().get());
        ++i;
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_PlaceNoteAndCommit)->RangeMultiplier(4)->Range(32, 2048)->Arg(500)->Complexity();

// The floor: copying the bar list alone.
void BM_CopyBarList(benchmark::State& state) {
    const SongPtr song = leadSheet(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QList<BarPtr> bars = song->bars;
        bars.detach();
        benchmark::DoNotOptimize(bars.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CopyBarList)->RangeMultiplier(4)->Range(32, 2048)->Arg(500)->Complexity();

} // namespace

BENCHMARK_MAIN();
