/*
 * Turns a song's notes and chord symbols into ranked key guesses and gives reasons for weak ones.
 * analyzeHarmony collects weighted pitches from the bars, guesses a key for melody and chords
 * separately, then one for a mixture of both. guessKey folds such a list into twelve pitch classes
 * and compares them with the major and minor profile on each tonic; explainKeyDoubt takes the
 * finished result and the same bars to say why its confidence is low. The order of a pitch list
 * carries meaning, because guessKey gives its last entry extra weight.
 */
#include "model/key_guess.h"

#include "model/chord_tones.h"
#include "model/number_format.h"
#include "model/pitch.h"

#include <algorithm>
#include <cmath>

namespace cv {

namespace {

// A key's position in the tables below is its tonic pitch class, so the entry itself holds just
// the name and signature. At most one of flats and sharps is non-zero.
struct KeyEntry {
    const char* name;
    int flats;
    int sharps;
};

// By tonic pitch class.
constexpr std::array<KeyEntry, 12> kMajorKeys = {{{"C-Dur", 0, 0},
                                                  {"Des-Dur", 5, 0},
                                                  {"D-Dur", 0, 2},
                                                  {"Es-Dur", 3, 0},
                                                  {"E-Dur", 0, 4},
                                                  {"F-Dur", 1, 0},
                                                  {"Fis-Dur", 0, 6},
                                                  {"G-Dur", 0, 1},
                                                  {"As-Dur", 4, 0},
                                                  {"A-Dur", 0, 3},
                                                  {"B-Dur", 2, 0},
                                                  {"H-Dur", 0, 5}}};
// Indexed by the minor key's own tonic, not by that of the major key with the same signature:
// a-Moll sits at 9, C-Dur at 0.
constexpr std::array<KeyEntry, 12> kMinorKeys = {{{"c-Moll", 3, 0},
                                                  {"cis-Moll", 0, 4},
                                                  {"d-Moll", 1, 0},
                                                  {"es-Moll", 6, 0},
                                                  {"e-Moll", 0, 1},
                                                  {"f-Moll", 4, 0},
                                                  {"fis-Moll", 0, 3},
                                                  {"g-Moll", 2, 0},
                                                  {"gis-Moll", 0, 5},
                                                  {"a-Moll", 0, 0},
                                                  {"b-Moll", 5, 0},
                                                  {"h-Moll", 0, 2}}};

// Both note tables are indexed by pitch class. In German naming B is pitch class 10 and H is 11,
// so 10 reads "Ais" here and "B" in the flat table.
constexpr std::array<const char*, 12> kGermanSharpNotes = {"C",   "Cis", "D",   "Dis", "E",   "F",
                                                           "Fis", "G",   "Gis", "A",   "Ais", "H"};
constexpr std::array<const char*, 12> kGermanFlatNotes = {"C",   "Des", "D",  "Es", "E", "F",
                                                          "Ges", "G",   "As", "A",  "B", "H"};

// Shared by guessKey, which scales the confidence down below this many entries, and
// explainKeyDoubt, which reports littleMaterial by it.
constexpr int kFewEntries = 8;

// A zero or negative length counts as one beat, so the entry still votes and cannot take weight
// away from its pitch class.
double lengthWeight(double lengthBeats) {
    return lengthBeats > 0 ? lengthBeats : 1.0;
}

// Neither empty nor "N.C." (in any letter case).
bool isCountedChordText(const QString& text) {
    return text.toUpper() != QLatin1String("N.C.") && !text.trimmed().isEmpty();
}

// Asks for major third, fifth and minor seventh above the root; further tones do not matter, so a
// ninth chord with these three passes too.
bool isDominantSeventh(const QList<int>& tones, int root) {
    return tones.contains(mod12(root + 4)) && tones.contains(mod12(root + 7)) &&
           tones.contains(mod12(root + 10));
}

// tonic indexes the key tables and must be 0 to 11. Confidence stays 0 here because it depends on
// the runner-up, which guessKey knows only after sorting.
KeyGuess guessFor(int tonic, bool minor, double correlation) {
    const KeyEntry& e = (minor ? kMinorKeys : kMajorKeys)[static_cast<std::size_t>(tonic)];
    return KeyGuess{.keyName = QString::fromUtf8(e.name),
                    .sharps = e.sharps,
                    .flats = e.flats,
                    .minor = minor,
                    .tonicPc = tonic,
                    .correlation = correlation,
                    .confidence = 0.0};
}

double weightSum(const QList<WeightedPitch>& material) {
    double sum = 0.0;
    for (const WeightedPitch& w : material)
        sum += w.weight;
    return sum;
}

} // namespace

QList<WeightedPitch> weightedPitchesOf(const QList<BarPtr>& bars) {
    QList<WeightedPitch> out;
    for (const BarPtr& bar : bars) {
        for (const Note& n : bar->notes) {
            // Skipped notes add no entry, so they do not count towards kFewEntries either.
            if (n.isRest || !n.pitchMidi) continue;
            out.append({*n.pitchMidi, lengthWeight(n.lengthBeats)});
        }
    }
    return out;
}

QList<WeightedPitch> weightedPitchesOfChords(const QList<BarPtr>& bars) {
    QList<WeightedPitch> out;
    std::optional<int> lastRoot;
    for (const BarPtr& bar : bars) {
        for (const ChordBar& c : bar->chordBars) {
            if (!isCountedChordText(c.chord)) continue;
            const auto tones = ChordTones::tones(c.chord);
            const auto root = ChordTones::root(c.chord);
            if (!tones || tones->isEmpty() || !root) continue;
            const double w = lengthWeight(c.lengthBeats);
            // For a C major triad of two beats the root gets 3.0, third and fifth 2.0 each.
            for (int t : *tones)
                out.append({t, t == *root ? 1.5 * w : w});
            // The tonic lies a fourth above the dominant's root: G7 has root 7 and votes for
            // mod12(12) = 0, which is C. The weight is fixed, whatever the chord's length.
            if (isDominantSeventh(*tones, *root)) out.append({mod12(*root + 5), 3.0});
            lastRoot = root;
        }
    }
    // Appended last on purpose: guessKey adds its bonus of 2.0 to the final entry, so when chords
    // are judged alone this root gains 4.5 in total.
    if (lastRoot) out.append({*lastRoot, 2.5});
    return out;
}

double korrelation(const KeyProfile& x, const KeyProfile& y) {
    double mx = 0, my = 0;
    for (int i = 0; i < 12; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= 12;
    my /= 12;
    double num = 0, sx = 0, sy = 0;
    for (int i = 0; i < 12; ++i) {
        num += (x[i] - mx) * (y[i] - my);
        sx += (x[i] - mx) * (x[i] - mx);
        sy += (y[i] - my) * (y[i] - my);
    }
    const double den = std::sqrt(sx * sy);
    // A side with twelve equal values has no deviation from its mean, and the division would be 0
    // / 0.
    if (den == 0) return 0.0;
    const double r = num / den;
    // Unbounded weights (a huge note length) must not turn the ranking into NaN comparisons.
    return std::isfinite(r) ? r : 0.0;
}

// Keeps the order of the entries, which guessKey relies on. Weights 1 and 3 with target 8 become 2
// and 6.
QList<WeightedPitch> normiert(const QList<WeightedPitch>& material, double target) {
    const double total = weightSum(material);
    // Written as a negation so that a NaN total also ends here, before the division.
    if (!(total > 0)) return {};
    QList<WeightedPitch> out;
    out.reserve(material.size());
    for (const WeightedPitch& w : material)
        out.append({w.pitchMidi, w.weight * target / total});
    return out;
}

QList<KeyGuess> guessKey(const QList<WeightedPitch>& material) {
    if (material.isEmpty()) return {};

    // After this step h is the pitch-class histogram with the final entry's bonus.
    KeyProfile h{};
    for (const WeightedPitch& w : material)
        h[static_cast<std::size_t>(mod12(w.pitchMidi))] += w.weight;
    // The last pitch often is the tonic, hence the bonus. It is added once per call, so callers
    // decide who gets it by what they put last.
    h[static_cast<std::size_t>(mod12(material.last().pitchMidi))] += 2.0;

    QList<KeyGuess> guesses;
    guesses.reserve(24);
    for (int j = 0; j < 12; ++j) {
        KeyProfile r{};
        // Rotates the histogram so that index 0 is the candidate tonic, as the profiles expect.
        // For j = 7 (G), r[0] reads h[7] and r[5] reads h[0].
        for (int l = 0; l < 12; ++l)
            r[static_cast<std::size_t>(l)] = h[static_cast<std::size_t>((j + l) % 12)];
        guesses.append(guessFor(j, false, korrelation(r, kMajorKeyProfile)));
        guesses.append(guessFor(j, true, korrelation(r, kMinorKeyProfile)));
    }
    // Stable, so equal correlations keep the order of insertion: lower tonic first, major before
    // minor. The comparison needs finite values, which korrelation ensures.
    std::stable_sort(guesses.begin(), guesses.end(),
                     [](const KeyGuess& a, const KeyGuess& b) { return a.correlation > b.correlation; });

    // Confidence measures the lead over the second key, not the correlation itself: a lead of 0.1
    // gives 0.4, and 0.25 or more gives 1.
    double confidence = std::clamp((guesses[0].correlation - guesses[1].correlation) * 4.0, 0.0, 1.0);
    // With 4 entries the factor is 4 / 8, so a confidence of 0.4 drops to 0.2.
    if (material.size() < kFewEntries) confidence *= static_cast<double>(material.size()) / kFewEntries;
    guesses.resize(3);
    guesses[0].confidence = confidence;
    return guesses;
}

HarmonyResult analyzeHarmony(const QList<BarPtr>& bars) {
    const QList<WeightedPitch> melody = weightedPitchesOf(bars);
    const QList<WeightedPitch> chords = weightedPitchesOfChords(bars);

    HarmonyResult result;
    // guessKey returns three guesses for non-empty material, so first() has an element once the
    // list is known not to be empty.
    if (!melody.isEmpty()) result.melodyKey = guessKey(melody).first();
    if (!chords.isEmpty()) result.chordKey = guessKey(chords).first();

    QList<WeightedPitch> material;
    if (!melody.isEmpty() && !chords.isEmpty()) {
        // Chords carry three quarters of the weight; the melody comes last so that the final
        // entry's bonus goes to the last melody note.
        const double total = weightSum(chords) + weightSum(melody);
        // Scaling to shares of the old total evens out sheer quantity but keeps the sum, so
        // guessKey's fixed bonus stays in proportion. Chords of weight 10 and a melody of 30
        // become 30 and 10.
        material = normiert(chords, 0.75 * total) + normiert(melody, 0.25 * total);
    } else {
        // With neither chords nor melody this is an empty list, and candidates stays empty.
        material = chords.isEmpty() ? melody : chords;
    }
    result.candidates = guessKey(material);
    return result;
}

QList<KeyDoubt> explainKeyDoubt(const HarmonyResult& result, const QList<BarPtr>& bars) {
    // With eight or more entries, 0.6 corresponds to a lead of 0.15 in correlation.
    if (result.candidates.isEmpty() || result.candidates.first().confidence >= 0.6) return {};
    QList<KeyDoubt> doubts;

    if (result.candidates.size() >= 2) {
        const KeyGuess& a = result.candidates[0];
        const KeyGuess& b = result.candidates[1];
        // An equal signature means the same scale with another tonic, such as C-Dur and a-Moll, so
        // no single tone can tell them apart.
        if (a.sharps == b.sharps && a.flats == b.flats) {
            doubts.append({.kind = KeyDoubtKind::parallelKeys, .keyA = a.keyName, .keyB = b.keyName});
        } else {
            const QList<int> sa = keyPitchClasses(a.sharps, a.flats);
            const QList<int> sb = keyPitchClasses(b.sharps, b.flats);
            QList<int> onlyA, onlyB;
            for (int pc : sa)
                if (!sb.contains(pc)) onlyA.append(pc);
            for (int pc : sb)
                if (!sa.contains(pc)) onlyB.append(pc);
            // C-Dur and G-Dur differ in one tone each way, F against Fis, and the runner-up's tone
            // "Fis" is reported. C-Dur and D-Dur differ in two and give no doubt here.
            if (onlyA.size() == 1 && onlyB.size() == 1) {
                // The spelling follows the runner-up's signature: pitch class 10 is "B" for F-Dur.
                const auto& names = b.flats == 0 ? kGermanSharpNotes : kGermanFlatNotes;
                doubts.append(
                    {.kind = KeyDoubtKind::oneToneApart,
                     .keyA = a.keyName,
                     .keyB = b.keyName,
                     .tone = QString::fromUtf8(names[static_cast<std::size_t>(mod12(onlyB.first()))])});
            }
        }
    }

    // An unreadable chord still counts as a chord: the song has harmony, just none we can read.
    int chordCount = 0;
    bool dominantSeventh = false;
    for (const BarPtr& bar : bars) {
        for (const ChordBar& c : bar->chordBars) {
            if (!isCountedChordText(c.chord)) continue;
            ++chordCount;
            const auto tones = ChordTones::tones(c.chord);
            const auto root = ChordTones::root(c.chord);
            if (tones && root && isDominantSeventh(*tones, *root)) dominantSeventh = true;
        }
    }
    if (chordCount > 0 && !dominantSeventh) doubts.append({.kind = KeyDoubtKind::noDominantSeventh});
    // Both must be scarce: four counted chords, or eight pitched notes, are enough to drop this
    // doubt.
    if (weightedPitchesOf(bars).size() < kFewEntries && chordCount < 4)
        doubts.append({.kind = KeyDoubtKind::littleMaterial});
    return doubts;
}

} // namespace cv
