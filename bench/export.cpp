// MusicXML and MIDI export of a 500-bar lead sheet: two chords and a melody of eighths with ties
// and lyrics per bar, repeats with endings every 16 bars, a time change and a multi-bar rest.
#include "export/midi_export.h"
#include "export/musicxml_export.h"

#include <benchmark/benchmark.h>

using namespace cv;

namespace {

// Varies the bars by their index alone, so a given count yields the same song on each run and the
// output sizes can be compared.
SongPtr songOfBars(int count) {
    const QStringList chords{"Cmaj7", "Am7",       "Dm7/G", "G7b9", "F#m7b5",
                             "B7#9",  "Ebmaj9#11", "Ab13",  "N.C.", "Csus4"};
    QList<BarPtr> bars;
    QList<VoltaPairPtr> voltas;
    for (int i = 0; i < count; ++i) {
        Bar b;
        b.chordBars = {
            ChordBar{.startBeat = 0, .lengthBeats = 2, .chord = chords[i % chords.size()]},
            ChordBar{.startBeat = 2, .lengthBeats = 2, .chord = chords[(i * 3 + 1) % chords.size()]}};
        // Bars 19, 39, 59 and so on stay without notes and lyrics.
        if (i % 20 != 19) {
            for (int k = 0; k < 8; ++k) {
                b.notes.append(Note{.startBeat = k * 0.5,
                                    .lengthBeats = 0.5,
                                    .pitchMidi = 60 + (i * 5 + k * 2) % 19,
                                    .bowToNext = k == 7 && i % 4 == 3 ? BowToNext::tie : BowToNext::none});
            }
            b.lyrics = QStringLiteral("la la");
        }
        if (i % 16 == 0) b.leadingRepeat = true;
        if (i % 16 == 14 || i % 16 == 15) b.endBarline = i % 16 == 14 ? Barline::repeatEnd : Barline::normal;
        // The pair names bars i and i + 1, so the bar after the repeat end must exist. The counts
        // 100, 500 and 2000 satisfy this; a count such as 15 would end on bar 14.
        if (i % 16 == 14) voltas.append(VoltaPair::make(i, i, i + 1, i + 1));
        if (i % 64 == 32) b.sectionLabel = QStringLiteral("B");
        bars.append(Bar::make(std::move(b)));
    }
    SongFields fields{
        .title = QStringLiteral("Benchmark"), .composer = QStringLiteral("Nobody"), .tempoBpm = 140};
    fields.bars = bars;
    fields.voltaPairs = voltas;
    return Song::make(std::move(fields));
}

void BM_MusicXmlExport(benchmark::State& state) {
    const SongPtr song = songOfBars(static_cast<int>(state.range(0)));
    qsizetype size = 0;
    for (auto _ : state) {
        const QString xml = MusicXmlExport::encode(*song);
        size = xml.size();
        benchmark::DoNotOptimize(xml.constData());
    }
    // The song doesn't change between passes, so the size from the last one stands for them all.
    state.counters["chars"] = static_cast<double>(size);
    // Items are bars, so the rates for 100, 500 and 2000 bars compare directly: an even rate means
    // the cost grows linearly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MusicXmlExport)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_MidiExport(benchmark::State& state) {
    const SongPtr song = songOfBars(static_cast<int>(state.range(0)));
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray bytes = MidiExport::encode(*song);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.counters["bytes"] = static_cast<double>(size);
    // Counted in bars as in the MusicXML benchmark, so the two exports can be compared per bar.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MidiExport)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
