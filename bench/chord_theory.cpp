// Chord syntax and chord tones over 10,000 chord texts of the kinds users type and songs store.
#include "model/chord_syntax.h"
#include "model/chord_tones.h"

#include <benchmark/benchmark.h>

#include <QStringList>

using namespace cv;

namespace {

// Builds the list by counting i through the tables like an odometer: the root changes with each
// text, the suffix after 17 texts, the bass after 7. For i = 500 that gives root 7, suffix 29 % 27
// = 2 and bass 71 % 6 = 5, so "F#7/g".
QStringList chordTexts() {
    const QStringList roots{"C", "C#", "Db", "D",  "Eb", "E", "F", "F#", "Gb",
                            "G", "Ab", "A",  "Bb", "B",  "H", "c", "fis"};
    const QStringList suffixes{"",   "m",    "7",      "maj7", "m7",    "m7b5", "dim7",    "aug", "6/9",
                               "9",  "13",   "7b9#11", "sus4", "7sus4", "add9", "m(maj7)", "o/",  "Δ9",
                               "-7", "MIN7", "M7",     "+7",   "7(b9)", "7no3", "5",       "ø",   "j"};
    // Three of the six entries are empty, so about half the texts have no slash bass.
    const QStringList basses{"", "", "", "/E", "/Bb", "/g"};
    QStringList out;
    int i = 0;
    while (out.size() < 10000) {
        const QString r = roots[i % roots.size()];
        const QString s = suffixes[(i / roots.size()) % suffixes.size()];
        const QString b = basses[(i / 7) % basses.size()];
        // Every eleventh text has a space after its root: i = 22 gives "E m/E".
        out << (i % 11 == 0 ? r + QStringLiteral(" ") + s + b : r + s + b);
        ++i;
    }
    return out;
}

// Built at the first call and then shared, so the benchmarks all read the same texts in the same
// order.
const QStringList& texts() {
    static const QStringList t = chordTexts();
    return t;
}

void BM_Normalize(benchmark::State& state) {
    for (auto _ : state) {
        for (const QString& t : texts())
            benchmark::DoNotOptimize(ChordSyntax::normalize(t));
    }
    // One item is one text, so the rate reads as texts per second.
    state.SetItemsProcessed(state.iterations() * texts().size());
}

void BM_IsValid(benchmark::State& state) {
    for (auto _ : state) {
        for (const QString& t : texts())
            benchmark::DoNotOptimize(ChordSyntax::isValid(t));
    }
    state.SetItemsProcessed(state.iterations() * texts().size());
}

// Takes the texts as typed, without normalizing them; one item here stands for two calls, the
// tones and the flat preference.
void BM_ChordTones(benchmark::State& state) {
    for (auto _ : state) {
        for (const QString& t : texts()) {
            benchmark::DoNotOptimize(ChordTones::tones(t));
            benchmark::DoNotOptimize(ChordTones::preferFlat(t));
        }
    }
    state.SetItemsProcessed(state.iterations() * texts().size());
}

void BM_NormalizeValidateTones(benchmark::State& state) {
    for (auto _ : state) {
        for (const QString& t : texts()) {
            const QString stored = ChordSyntax::normalize(t);
            // Tones are computed only for texts that pass validation, yet the item count below
            // includes the rejected ones too.
            if (ChordSyntax::isValid(stored)) benchmark::DoNotOptimize(ChordTones::tones(stored));
        }
    }
    state.SetItemsProcessed(state.iterations() * texts().size());
}

} // namespace

BENCHMARK(BM_Normalize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsValid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChordTones)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalizeValidateTones)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
