#pragma once
// Key guessing: weighted pitch material from melody notes and chord symbols, correlated with the
// Krumhansl–Kessler major and minor key profiles; the three best keys with a confidence for the
// best, and the reasons why a guess is uncertain.

#include "model/bar.h"
#include "model/model_enums.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace cv {

// A pitch with its weight. Chord material puts a pitch class into pitchMidi; only the pitch
// modulo 12 is ever read.
struct WeightedPitch {
    int pitchMidi = 0;
    double weight = 0.0;
    friend bool operator==(const WeightedPitch&, const WeightedPitch&) = default;
};

struct KeyGuess {
    QString keyName; // German, e.g. "C-Dur", "fis-Moll"
    int sharps = 0;
    int flats = 0;
    bool minor = false;
    int tonicPc = 0; // the key's own tonic, also for minor keys
    double correlation = 0.0;
    double confidence = 0.0; // 0..1; only the best candidate carries one
};

struct HarmonyResult {
    QList<KeyGuess> candidates; // at most three, best first
    std::optional<KeyGuess> melodyKey;
    std::optional<KeyGuess> chordKey;
};

enum class KeyDoubtKind { parallelKeys, oneToneApart, noDominantSeventh, littleMaterial };
CV_ENUM_INFO(KeyDoubtKind, "parallelKeys", "oneToneApart", "noDominantSeventh", "littleMaterial")

struct KeyDoubt {
    KeyDoubtKind kind = KeyDoubtKind::littleMaterial;
    std::optional<QString> keyA;
    std::optional<QString> keyB;
    std::optional<QString> tone; // German note name
};

using KeyProfile = std::array<double, 12>;
// Krumhansl–Kessler probe-tone profiles, from the tonic upwards.
inline constexpr KeyProfile kMajorKeyProfile = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09,
                                                2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
inline constexpr KeyProfile kMinorKeyProfile = {6.33, 2.68, 3.52, 5.38, 2.60, 3.53,
                                                2.54, 4.75, 3.98, 2.69, 3.34, 3.17};

// Key of the melody, of the chords and of both together (chords weigh three times the melody).
HarmonyResult analyzeHarmony(const QList<BarPtr>& bars);

// The three keys whose profiles correlate best with the material's pitch-class histogram.
QList<KeyGuess> guessKey(const QList<WeightedPitch>& material);

// Every pitched note, weighted by its length.
QList<WeightedPitch> weightedPitchesOf(const QList<BarPtr>& bars);

// Every readable chord's tones weighted by its length, the root weighing more; a dominant
// seventh votes for the key it resolves to and the last chord for its own root.
QList<WeightedPitch> weightedPitchesOfChords(const QList<BarPtr>& bars);

// Why the best guess is uncertain; empty when there is no guess or it is fairly sure.
QList<KeyDoubt> explainKeyDoubt(const HarmonyResult& result, const QList<BarPtr>& bars);

// Pearson correlation; 0 when either side is flat.
double korrelation(const KeyProfile& x, const KeyProfile& y);

// The material with its weights scaled to sum to target; empty when the weights sum to 0 or less.
QList<WeightedPitch> normiert(const QList<WeightedPitch>& material, double target);

} // namespace cv
