// Decomposition, staff spelling and beat spacing of every bar of a 500-bar lead sheet.
#include "model/song_geometry.h"
#include "sheet/engrave/beat_spacing.h"
#include "sheet/engrave/resolved_notes.h"
#include "sheet/engrave/staff_spelling.h"

#include <benchmark/benchmark.h>

using namespace cv;

namespace {

// Melody bars with eighths, syncopations, ties, a triplet and accidentals; every fifth bar has only chords.
SongPtr leadSheet(int count) {
    static const char* chords[] = {"Cmaj7", "A7b9", "Dm7", "G7", "Ebmaj7", "F#m7b5", "B7", "Em7"};
    QList<BarPtr> bars;
    for (int i = 0; i < count; ++i) {
        Bar b;
        // The second chord runs three places ahead in the cycle of eight: bar 0 holds Cmaj7 and
        // G7, bar 1 holds A7b9 and Ebmaj7.
        b.chordBars = {ChordBar{.startBeat = 0, .lengthBeats = 2, .chord = chords[i % 8]},
                       ChordBar{.startBeat = 2, .lengthBeats = 2, .chord = chords[(i + 3) % 8]}};
        if (i % 5 != 4) {
            // The base pitch climbs a semitone per bar and wraps after twelve, so p stays within
            // 60 to 71 and the highest note, p + 6, reaches 77 at most.
            const int p = 60 + i % 12;
            // These notes fill beats 0 to 4 without a gap. The tie joins two notes of the same
            // pitch, p + 3, at beat 2.5; the triplet splits beat 3 into thirds.
            b.notes = {
                Note{.startBeat = 0, .lengthBeats = 0.5, .pitchMidi = p},
                Note{.startBeat = 0.5, .lengthBeats = 1, .pitchMidi = p + 1},
                Note{.startBeat = 1.5, .lengthBeats = 1, .pitchMidi = p + 3, .bowToNext = BowToNext::tie},
                Note{.startBeat = 2.5, .lengthBeats = 0.5, .pitchMidi = p + 3},
                Note{.startBeat = 3,
                     .lengthBeats = 1.0 / 3,
                     .pitchMidi = p + 6,
                     .tupletRatio = 3,
                     .tupletIndex = 0},
                Note{.startBeat = 3 + 1.0 / 3,
                     .lengthBeats = 1.0 / 3,
                     .pitchMidi = p + 5,
                     .tupletRatio = 3,
                     .tupletIndex = 1},
                Note{.startBeat = 3 + 2.0 / 3,
                     .lengthBeats = 1.0 / 3,
                     .pitchMidi = p + 1,
                     .tupletRatio = 3,
                     .tupletIndex = 2}};
        }
        bars << Bar::make(std::move(b));
    }
    return Song::make({.keySigFlats = 2, .bars = bars});
}

// The song is built before the timed loop, so a pass covers the lookups, note resolution, spelling
// and spacing of its bars.
void everyBarOfASong(benchmark::State& state) {
    const SongPtr song = leadSheet(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Summing a value from both the spelling and the spacing gives each result a use, so the
        // compiler can't drop the work as dead code.
        int heads = 0;
        for (int i = 0; i < song->bars.size(); ++i) {
            const Bar& bar = *song->bars[i];
            const TimeSig sig = timeSigAt(*song, i);
            const double length = barLengthInBeatsAt(*song, i);
            // The speller below reads these entries, so they must be resolved first; the spacing
            // takes the bar itself and needs only its length.
            const QList<ResolvedEntry> entries =
                resolveBarNotes({.bar = &bar,
                                 .barLength = length,
                                 .beatUnit = beatUnitInBeats(sig.num, sig.den),
                                 .autoChordNotesMode = AutoChordNotesMode::triad});
            const StaffSpelling spelling =
                StaffSpeller({.entries = entries, .chordBars = bar.chordBars, .flats = song->keySigFlats})
                    .spell();
            const BeatSpacing spacing = barBeatSpacing(bar, false, length);
            heads += spelling.stepOf.size() + static_cast<int>(spacing.effBeat(1.5));
        }
        benchmark::DoNotOptimize(heads);
    }
    state.SetComplexityN(state.range(0));
}
// The argument is the bar count, so the reported time is for all 500 bars together.
BENCHMARK(everyBarOfASong)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
