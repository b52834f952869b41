/*
 * Converts between staff steps and MIDI pitches and picks accidentals from a chord and a key
 * signature. naturalOfTrebleStep is the base: midiFromStaffStep applies it after taking off the
 * clef offset, and staffStepFromMidi inverts it by scanning. The spelling functions build on these
 * two. Chord tones are compared as pitch classes 0..11, so callers must pass them in that form.
 */
#include "model/pitch.h"

#include "model/number_format.h"

#include <algorithm>
#include <array>
#include <limits>

namespace cv {

namespace {

// Pitch classes in the order in which key signatures add them: the first n entries are those that
// n sharps or flats alter.
constexpr std::array<int, 7> kSharpOrder{5, 0, 7, 2, 9, 4, 11}; // F C G D A E B
constexpr std::array<int, 7> kFlatOrder{11, 4, 9, 2, 7, 0, 5};  // B E A D G C F
constexpr std::array<int, 7> kNaturals{0, 2, 4, 5, 7, 9, 11};

// Semitones above the B of step 0 for each step within an octave: B C D E F G A.
constexpr std::array<int, 7> kStepOffsetInOctave{0, 1, 3, 5, 6, 8, 10};

// Treble steps whose naturals are MIDI 0 (C) and 127 (G).
constexpr int kLowestTrebleStep = -41;
constexpr int kHighestTrebleStep = 33;

// Pitches are searched over this range when turned into steps.
constexpr int kSearchLow = -30;
constexpr int kSearchHigh = 30;

int clampToInt(long long v) {
    return static_cast<int>(
        std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int naturalOfTrebleStep(long long t) {
    const int step = static_cast<int>(std::clamp<long long>(t, kLowestTrebleStep, kHighestTrebleStep));
    // Rounds down for negative steps too, so that inOctave stays within 0..6: step -1 gives octave
    // -1 and inOctave 6, hence 71 - 12 + 10 = 69.
    const int octave = step >= 0 ? step / 7 : -((-step + 6) / 7);
    const int inOctave = step - octave * 7;
    return 71 + 12 * octave + kStepOffsetInOctave[static_cast<std::size_t>(inOctave)];
}

bool amongFirst(const std::array<int, 7>& order, int count, int pitchClass) {
    const int n = std::clamp(count, 0, 7);
    return std::find(order.begin(), order.begin() + n, pitchClass) != order.begin() + n;
}

bool isNatural(int pitchClass) {
    return std::find(kNaturals.begin(), kNaturals.end(), pitchClass) != kNaturals.end();
}

int clampPitch(int p) {
    return std::clamp(p, 0, 127);
}

} // namespace

int midiFromStaffStep(int step, int clefStepOffset) {
    return naturalOfTrebleStep(static_cast<long long>(step) - clefStepOffset);
}

int staffStepFromMidi(int midi, int clefStepOffset) {
    int below = kSearchLow;
    for (int t = kSearchLow; t <= kSearchHigh; ++t) {
        const int n = naturalOfTrebleStep(t);
        if (n == midi) {
            below = t;
            break;
        }
        // The naturals rise with t, so the first one above midi ends the scan and `below` keeps
        // the last one passed: 61 stops at 62 (step -5) and answers step -6.
        if (midi < n) break;
        below = t;
    }
    return clampToInt(static_cast<long long>(below) + clefStepOffset);
}

StaffPosition staffPositionForChordTone(int midi, bool preferFlat, int clefStepOffset) {
    const int s = staffStepFromMidi(midi, clefStepOffset);
    // A pitch that survives the trip to a step and back needs no accidental. In the treble clef 61
    // comes back as 60, so it becomes a sharp on step -6 or a flat on step -5.
    if (midiFromStaffStep(s, clefStepOffset) == midi) return {std::nullopt, s};
    if (preferFlat) return {kFlatGlyph, clampToInt(static_cast<long long>(s) + 1)};
    return {kSharpGlyph, s};
}

StaffPosition keyAwareStaffPosition(int midi, const std::optional<QList<int>>& chordTones, bool preferFlat,
                                    int flats, int clefStepOffset) {
    if (chordTones && chordTones->contains(mod12(midi))) {
        return staffPositionForChordTone(midi, preferFlat, clefStepOffset);
    }
    return staffPositionForChordTone(midi, flats > 0, clefStepOffset);
}

StaffPitch pitchForStaffStepInChord(int step, const std::optional<QList<int>>& chordTones, int clefStepOffset,
                                    int flats, int sharps, bool preferFlat) {
    const int n = midiFromStaffStep(step, clefStepOffset);
    const int c = mod12(n);
    int keyPitch = n;
    // A note that both counts would alter is sharpened, since the sharps are tested first.
    if (amongFirst(kSharpOrder, sharps, c)) {
        keyPitch = n + 1;
    } else if (amongFirst(kFlatOrder, flats, c)) {
        keyPitch = n - 1;
    }
    if (chordTones && !chordTones->isEmpty()) {
        // A natural chord tone wins over the key signature; a black-key chord tone next to the step comes
        // next.
        if (chordTones->contains(c)) return {std::nullopt, n};
        if (preferFlat) {
            const int below = mod12(n - 1);
            // The isNatural test keeps white keys out: a B in the chord does not give a click on C
            // a flat glyph.
            if (chordTones->contains(below) && !isNatural(below)) return {kFlatGlyph, clampPitch(n - 1)};
        } else {
            const int above = mod12(n + 1);
            if (chordTones->contains(above) && !isNatural(above)) return {kSharpGlyph, clampPitch(n + 1)};
        }
    }
    // No glyph, because the key signature already shows the alteration. The clamp holds a G 127
    // raised to 128 at 127.
    return {std::nullopt, clampPitch(keyPitch)};
}

QList<int> keyPitchClasses(int sharps, int flats) {
    QList<int> out;
    out.reserve(7);
    for (const int natural : kNaturals) {
        if (amongFirst(kSharpOrder, sharps, natural)) {
            out << mod12(natural + 1);
        } else if (amongFirst(kFlatOrder, flats, natural)) {
            // A flattened C wraps round: 0 - 1 becomes 11.
            out << mod12(natural - 1);
        } else {
            out << natural;
        }
    }
    return out;
}

} // namespace cv
