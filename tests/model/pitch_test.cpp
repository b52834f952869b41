// Staff steps and pitches in both clefs, spelling under a key signature and a chord, key pitch classes.
#include "model/pitch.h"

#include <gtest/gtest.h>

#include <limits>

using namespace cv;

namespace {
// The offset is added to a treble step to get the bass step of the same pitch. MIDI 71 sits on
// step 0 in the treble clef and on step 12 with this offset.
constexpr int kBass = kBassClefStepOffset;
// Typed as an optional so that it can stand in braced expected values where no accidental is
// drawn.
const std::optional<QChar> kNone;
} // namespace

// Steps count note letters, not semitones, from B at MIDI 71 on step 0, after the offset is
// subtracted. Seven steps make an octave, so 7 gives 83, but step 1 is C, only one semitone up,
// and step -1 is A, two down.
TEST(Pitch, NaturalOfAStep) {
    struct Case {
        int step;
        int offset;
        int midi;
    };
    // Results are held to 0 to 127: step 33 is exactly 127 and step 100 stays there. The rows with
    // the int limits would overflow if the offset were subtracted in plain int.
    const Case cases[] = {
        {0, 0, 71},
        {1, 0, 72},
        {-1, 0, 69},
        {-6, 0, 60},
        {7, 0, 83},
        {-7, 0, 59},
        {-8, 0, 57},
        {14, 0, 95},
        {-3, 0, 65},
        {0, kBass, 50},
        {12, kBass, 71},
        {6, kBass, 60},
        {-1, kBass, 48},
        {-41, 0, 0},
        {33, 0, 127},
        {100, 0, 127},
        {-100, 0, 0},
        {-29, kBass, 0},
        {std::numeric_limits<int>::min(), kBass, 0},
        {std::numeric_limits<int>::max(), -kBass, 127},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(midiFromStaffStep(c.step, c.offset), c.midi) << "step " << c.step << " offset " << c.offset;
    }
}

// A black key goes to the natural below it: 61 lands on C at -6 and 70 on A at -1. The search
// covers steps -30 to 30 before the offset is added, so anything below MIDI 19 ends on -30 and
// anything above 122 on 30.
TEST(Pitch, StepOfAPitch) {
    struct Case {
        int midi;
        int offset;
        int step;
    };
    const Case cases[] = {
        {71, 0, 0},           {61, 0, -6},     {60, 0, -6},     {70, 0, -1},  {72, 0, 1},
        {10, 0, -30},         {-5, 0, -30},    {127, 0, 30},    {19, 0, -30}, {122, 0, 30},
        {50, kBass, 12 - 12}, {49, kBass, -1}, {71, kBass, 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(staffStepFromMidi(c.midi, c.offset), c.step) << "midi " << c.midi << " offset " << c.offset;
    }
}

TEST(Pitch, StepsAndNaturalsAreInverseOverTheSearchedRange) {
    for (const int offset : {0, kBass}) {
        for (int t = -30; t <= 30; ++t) {
            // Adding the offset to the step and passing it as well cancels out, so both clefs run
            // through the same naturals.
            const int natural = midiFromStaffStep(t + offset, offset);
            EXPECT_EQ(staffStepFromMidi(natural, offset), t + offset);
            // the black key above a natural (if any) lands on the same step
            if (midiFromStaffStep(t + 1 + offset, offset) - natural == 2) {
                // A gap of 2 semitones means a black key lies between; E to F and B to C have a
                // gap of 1 and are skipped.
                EXPECT_EQ(staffStepFromMidi(natural + 1, offset), t + offset);
            }
        }
    }
}

// The same pitch moves to another step with its spelling: 70 is B flat on step 0 or A sharp on
// step -1. White keys get no glyph whatever the preference.
TEST(Pitch, ChordToneSpelling) {
    EXPECT_EQ(staffPositionForChordTone(70, true), (StaffPosition{kFlatGlyph, 0}));
    EXPECT_EQ(staffPositionForChordTone(70, false), (StaffPosition{kSharpGlyph, -1}));
    EXPECT_EQ(staffPositionForChordTone(71, true), (StaffPosition{kNone, 0}));
    EXPECT_EQ(staffPositionForChordTone(61, false), (StaffPosition{kSharpGlyph, -6}));
    EXPECT_EQ(staffPositionForChordTone(70, true, kBass), (StaffPosition{kFlatGlyph, 12}));
    EXPECT_EQ(staffPositionForChordTone(46, false, kBass), (StaffPosition{kSharpGlyph, -3}));
    EXPECT_EQ(staffPositionForChordTone(48, false, kBass), (StaffPosition{kNone, -1}));
}

// For a chord tone the chord's flat preference decides; without a chord, or for a tone outside it,
// the number of flats in the key does. Pitch 70 has pitch class 10, which withBb contains and
// cMajor does not, so the key's two flats lose against withBb and the flat preference loses
// against a key without flats.
TEST(Pitch, KeyAwareSpelling) {
    const QList<int> withBb{10, 2, 5};
    const QList<int> cMajor{0, 4, 7};
    EXPECT_EQ(keyAwareStaffPosition(70, std::nullopt, false, 2), (StaffPosition{kFlatGlyph, 0}));
    EXPECT_EQ(keyAwareStaffPosition(70, withBb, false, 2), (StaffPosition{kSharpGlyph, -1}))
        << "a chord tone is spelt as the chord prefers";
    EXPECT_EQ(keyAwareStaffPosition(70, cMajor, true, 0), (StaffPosition{kSharpGlyph, -1}))
        << "a tone outside the chord follows the key, which has no flats";
    EXPECT_EQ(keyAwareStaffPosition(70, withBb, true, 0, kBass), (StaffPosition{kFlatGlyph, 12}));
}

// A natural that is a chord tone wins first. Next, the step is raised or lowered, depending on
// preferFlat, if that gives a chord tone, and the glyph is returned. Otherwise the key signature
// applies without a glyph, since it is already drawn at the clef. Step -3 is F at 65: D major has
// class 6 but not 5, so sharp spelling gives 66 with a glyph, while flat spelling would need class
// 4 and leaves 65.
TEST(Pitch, PitchOfAStepUnderKeyAndChord) {
    const QList<int> fMajor{0, 5, 9};
    const QList<int> dMajor{2, 6, 9};
    const QList<int> ebMinor{3, 6, 10};
    const QList<int> empty;
    struct Case {
        int step;
        std::optional<QList<int>> tones;
        // Flats and sharps are counts in signature order: one flat alters only B, two alter B and
        // E.
        int offset, flats, sharps;
        bool preferFlat;
        StaffPitch expected;
    };
    const Case cases[] = {
        {-3, std::nullopt, 0, 0, 1, false, {kNone, 66}}, // F under one sharp
        {-3, fMajor, 0, 0, 1, false, {kNone, 65}},       // natural chord tone beats the signature
        {-3, dMajor, 0, 0, 0, false, {kSharpGlyph, 66}}, // F# of D major in C major
        {-3, dMajor, 0, 0, 0, true, {kNone, 65}},        // flat side has no chord tone
        {-2, ebMinor, 0, 0, 0, true, {kFlatGlyph, 66}},  // Gb of Eb minor on the G step
        {-2, ebMinor, 0, 0, 0, false, {kNone, 67}},
        {0, std::nullopt, 0, 1, 0, false, {kNone, 70}},     // B under one flat
        {-4, std::nullopt, 0, 2, 0, false, {kNone, 63}},    // E under two flats
        {-3, std::nullopt, 0, 1, 1, false, {kNone, 66}},    // sharps are tested first
        {-4, empty, 0, 2, 0, false, {kNone, 63}},           // an empty chord is no chord
        {-4, std::nullopt, 0, 1, 0, false, {kNone, 64}},    // E is not among the first flat
        {2, std::nullopt, kBass, 0, 1, false, {kNone, 54}}, // F3 in the bass clef under one sharp
        {-41, std::nullopt, 0, 7, 0, false, {kNone, 0}},    // C flat below MIDI 0 stays at 0
        {33, std::nullopt, 0, 0, 7, false, {kNone, 127}},   // G sharp above MIDI 127 stays at 127
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pitchForStaffStepInChord(c.step, c.tones, c.offset, c.flats, c.sharps, c.preferFlat),
                  c.expected)
            << "step " << c.step << " flats " << c.flats << " sharps " << c.sharps;
    }
}

// Steps far outside the MIDI range start from a clamped natural, and an accidental added
// afterwards could push it to -1 or 128. p1 takes its alterations from the chord and a flat
// signature, p2 from a sharp signature alone.
TEST(Pitch, PitchesStayInMidiRange) {
    const QList<int> allBlack{1, 3, 6, 8, 10};
    for (const int offset : {0, kBass}) {
        for (int step = -80; step <= 80; ++step) {
            for (int acc = 0; acc <= 7; ++acc) {
                for (const bool flat : {false, true}) {
                    const int p1 = pitchForStaffStepInChord(step, allBlack, offset, acc, 0, flat).pitch;
                    const int p2 = pitchForStaffStepInChord(step, std::nullopt, offset, 0, acc, flat).pitch;
                    EXPECT_TRUE(p1 >= 0 && p1 <= 127 && p2 >= 0 && p2 <= 127) << step << " " << acc;
                }
            }
        }
    }
}

// The arguments are sharps, then flats. The list follows the letters C to B and is not sorted by
// value: with seven sharps B wraps to 0 and stays last, with seven flats C becomes 11 and stays
// first.
TEST(Pitch, KeyPitchClasses) {
    EXPECT_EQ(keyPitchClasses(0, 0), (QList<int>{0, 2, 4, 5, 7, 9, 11}));
    EXPECT_EQ(keyPitchClasses(1, 0), (QList<int>{0, 2, 4, 6, 7, 9, 11}));
    EXPECT_EQ(keyPitchClasses(0, 2), (QList<int>{0, 2, 3, 5, 7, 9, 10}));
    EXPECT_EQ(keyPitchClasses(7, 0), (QList<int>{1, 3, 5, 6, 8, 10, 0}));
    EXPECT_EQ(keyPitchClasses(0, 7), (QList<int>{11, 1, 3, 4, 6, 8, 10}));
    // Counts above 7 act as 7 and negative ones as 0.
    EXPECT_EQ(keyPitchClasses(9, 0), keyPitchClasses(7, 0));
    EXPECT_EQ(keyPitchClasses(-3, -1), keyPitchClasses(0, 0));
}
