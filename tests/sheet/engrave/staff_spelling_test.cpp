// Staff steps and accidentals of a bar's notes under keys and chords, chord stacks and displaced seconds.
#include "sheet/engrave/staff_spelling.h"

#include "model/pitch.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {

// Checks how a bar's notes get staff steps and accidentals from the key, the chords and the notes
// before them. The helpers build an input, the speller works on it, and the results are looked up
// by a note's index in the entry list. Steps count from the middle line, so B is 0 in treble clef,
// and the step shows which letter was chosen: pitch 61 is C sharp at -6 but D flat at -5. A
// default glyph, as here, stands for no accidental.
const AccidentalGlyph kNo;
const AccidentalGlyph kSharp = kSharpGlyph;
const AccidentalGlyph kFlat = kFlatGlyph;
const AccidentalGlyph kNat = kNaturalGlyph;

// A forced accidental is 1 for sharp, 0 for natural and -1 for flat. Zero is therefore a real
// value, different from leaving it out.
ResolvedEntry spellAt(double start, int pitch, double length = 1, std::optional<int> forced = std::nullopt) {
    return {Note{.startBeat = start, .lengthBeats = length, .pitchMidi = pitch, .forcedAcc = forced}, false};
}

StaffSpellingInput input(QList<ResolvedEntry> entries, int sharps = 0, int flats = 0,
                         AccidentalDisplayMode mode = AccidentalDisplayMode::keyBased,
                         QList<ChordBar> chords = {}) {
    return StaffSpellingInput{.entries = std::move(entries),
                              .chordBars = std::move(chords),
                              .sharps = sharps,
                              .flats = flats,
                              .mode = mode};
}

// A note without an entry yields the default glyph, so a missing entry and an entry with no
// accidental look the same to the caller.
QList<AccidentalGlyph> shown(const StaffSpelling& s, int count) {
    QList<AccidentalGlyph> out;
    for (int k = 0; k < count; ++k)
        out << s.accidentalOf.value(k);
    return out;
}

ChordBar spellChord(const char* text, double start = 0, double length = 4) {
    return ChordBar{.startBeat = start, .lengthBeats = length, .chord = QString::fromUtf8(text)};
}

} // namespace

TEST(StaffSpelling, AccidentalsUnderAKeyWithTheMemoryOfTheBar) {
    constexpr auto chordBased = AccidentalDisplayMode::chordBased;
    struct Case {
        const char* what;
        StaffSpellingInput in;
        QList<int> steps;
        QList<AccidentalGlyph> accidentals;
    };
    // In key mode an accidental stays in force for its own step until the bar ends. In the first
    // case F# is marked at -3, the repeat shows nothing, F needs a natural, and the F# at step 4
    // is marked again because the octave above has its own memory. Chord mode keeps no such
    // memory, so its flat appears both times. A forced sharp on pitch 65 moves the note to E, step
    // -4.
    const Case cases[] = {
        {"C major: F#, F#, F, F# an octave up",
         input({spellAt(0, 66), spellAt(1, 66), spellAt(2, 65), spellAt(3, 78)}),
         {-3, -3, -3, 4},
         {kSharp, kNo, kNat, kSharp}},
        {"G major: F# is in the key, a later F needs its natural",
         input({spellAt(0, 66), spellAt(1, 65), spellAt(2, 66)}, 1),
         {-3, -3, -3},
         {kNo, kNat, kSharp}},
        {"G major chord-based: F# without a chord is spelt Gb every time",
         input({spellAt(0, 66), spellAt(1, 66)}, 1, 0, chordBased),
         {-2, -2},
         {kFlat, kFlat}},
        {"F major: Bb in the key, B natural, then Bb again",
         input({spellAt(0, 70), spellAt(1, 71), spellAt(2, 70)}, 0, 1),
         {0, 0, 0},
         {kNo, kNat, kFlat}},
        {"Eb major: Ab, A, and Ab in the next octave keeps the key",
         input({spellAt(0, 68), spellAt(1, 69), spellAt(2, 80)}, 0, 3),
         {-1, -1, 6},
         {kNo, kNat, kNo}},
        {"forced natural on the key's F: the natural shows", input({spellAt(0, 65, 1, 0)}, 1), {-3}, {kNat}},
        {"forced natural chord-based: nothing shows",
         input({spellAt(0, 65, 1, 0)}, 1, 0, chordBased),
         {-3},
         {kNo}},
        {"forced sharp on E", input({spellAt(0, 65, 1, 1)}), {-4}, {kSharp}},
        {"bass clef: F# on its own step",
         StaffSpellingInput{.entries = {spellAt(0, 54), spellAt(1, 54)},
                            .clefStepOffset = kBassClefStepOffset},
         {2, 2},
         {kSharp, kNo}},
    };
    for (const Case& c : cases) {
        const StaffSpelling s = StaffSpeller(c.in).spell();
        // The fallback of -99 is no step used in the table, so a note that was not spelt fails the
        // comparison and cannot pass as step 0.
        QList<int> steps;
        for (int k = 0; k < c.steps.size(); ++k)
            steps << s.stepOf.value(k, -99);
        EXPECT_EQ(steps, c.steps) << c.what;
        EXPECT_EQ(shown(s, c.accidentals.size()), c.accidentals) << c.what;
    }
}

TEST(StaffSpelling, ChordTonesFollowTheChordsSpelling) {
    // Under Eb, Bb is a chord tone: flat, one step up.
    const StaffSpelling eb =
        StaffSpeller(input({spellAt(0, 70)}, 0, 0, AccidentalDisplayMode::keyBased, {spellChord("Eb")}))
            .spell();
    EXPECT_EQ(eb.stepOf.value(0), 0);
    EXPECT_EQ(eb.accidentalOf.value(0), kFlat);
    // A non-chord tone is spelt flat only when the key has flats.
    const StaffSpelling sharpSide =
        StaffSpeller(input({spellAt(0, 61)}, 0, 0, AccidentalDisplayMode::keyBased, {spellChord("Eb")}))
            .spell();
    // Pitch 61 is no tone of Eb, so the key decides: without flats it is C sharp at -6, and with
    // three flats, in the next case, D flat at -5.
    EXPECT_EQ(sharpSide.stepOf.value(0), -6);
    EXPECT_EQ(sharpSide.accidentalOf.value(0), kSharp);
    const StaffSpelling flatSide =
        StaffSpeller(input({spellAt(0, 61)}, 0, 3, AccidentalDisplayMode::keyBased, {spellChord("Eb")}))
            .spell();
    EXPECT_EQ(flatSide.stepOf.value(0), -5);
    EXPECT_EQ(flatSide.accidentalOf.value(0), kFlat);
    // Under E (sharps), G# is spelt sharp even in a flat key.
    const StaffSpelling e =
        StaffSpeller(input({spellAt(0, 68)}, 0, 2, AccidentalDisplayMode::keyBased, {spellChord("E")}))
            .spell();
    // As a chord tone 68 is written on G at -2; the two flats of the key would otherwise suggest A
    // flat at -1.
    EXPECT_EQ(e.stepOf.value(0), -2);
    EXPECT_EQ(e.accidentalOf.value(0), kSharp);
}

TEST(StaffSpelling, ChordStacksDisplaceSeconds) {
    struct Case {
        QList<int> pitches; // base first
        QList<int> offsets;
        // Without a value, the test expects no displacement entry for the base at all, which
        // differs from an entry saying false.
        std::optional<bool> baseDisplaced; // none: nothing stored
        QList<bool> membersDisplaced;
    };
    // Offsets are steps from the base, the first pitch. Displacement goes upwards from the lowest
    // head: with 60, 62 and 64, 62 is a second above 60 and moves aside, and 64 stays because its
    // neighbour 62 has already moved. With 62 as base and 60 below it, the base is the upper head
    // and so it is the one displaced. Unisons and thirds need nothing.
    const Case cases[] = {
        {{60, 62, 64}, {1, 2}, false, {true, false}},
        {{60, 62}, {1}, false, {true}},
        {{60, 60}, {0}, std::nullopt, {}},
        {{60, 64}, {2}, std::nullopt, {}},
        {{64, 62, 60}, {-1, -2}, false, {true, false}}, // the lower head of the lowest pair stays
        {{62, 60}, {-1}, true, {false}},
        {{60, 62, 64, 65}, {1, 2, 3}, false, {true, false, true}},
    };
    for (const Case& c : cases) {
        QList<ResolvedEntry> entries;
        // Equal start and equal length make these notes one chord, with the first entry as its
        // base.
        for (int p : c.pitches)
            entries << spellAt(0, p);
        const StaffSpelling s = StaffSpeller(input(entries)).spell();
        const QString what =
            QString::number(c.pitches.size()) + " heads from " + QString::number(c.pitches[0]);
        EXPECT_EQ(s.chordStepsOf.value(0), c.offsets) << what.toStdString();
        for (int m = 1; m < c.pitches.size(); ++m)
            EXPECT_TRUE(s.chordMembers.contains(m));
        EXPECT_EQ(s.baseDisplacedOf.contains(0), c.baseDisplaced.has_value());
        if (c.baseDisplaced) {
            EXPECT_EQ(s.baseDisplacedOf.value(0), *c.baseDisplaced);
            EXPECT_EQ(s.chordDisplacedOf.value(0), c.membersDisplaced);
        }
    }
}

TEST(StaffSpelling, ChordMembersAndKeyMemory) {
    // A member keeps the base's chord spelling, not its own forced accidental; the key memory runs over
    // chord heads too, by beat and then by step.
    const StaffSpelling s =
        StaffSpeller(input({spellAt(0, 60), spellAt(0, 61, 1, -1), spellAt(1, 61)})).spell();
    // Offset 0 puts 61 on the base's own step, as C sharp. Its forced flat would have meant D, one
    // step higher.
    EXPECT_EQ(s.chordStepsOf.value(0), QList<int>{0});
    EXPECT_EQ(s.chordAccidentalsOf.value(0), QList<AccidentalGlyph>{kSharp});
    EXPECT_EQ(s.accidentalOf.value(0), kNo);
    EXPECT_EQ(s.accidentalOf.value(2), kNo); // the C# of beat 0 is still in force
    // Different lengths at one start form no chord: both spelt on their own.
    const StaffSpelling apart = StaffSpeller(input({spellAt(0, 60, 2), spellAt(0, 64, 1)})).spell();
    EXPECT_TRUE(apart.chordMembers.isEmpty());
    // Pitch 64 has a step of its own, -4 for E, and not an offset from the first note.
    EXPECT_EQ(apart.stepOf.value(1), -4);
    // Triplet members are spelt one by one, never stacked.
    QList<ResolvedEntry> triplets{spellAt(0, 60, 0.5), spellAt(0, 64, 0.5)};
    // Start, length and place in the triplet are the same for both notes, so only their being
    // triplet members keeps them from forming a chord.
    for (ResolvedEntry& e : triplets) {
        e.note.tupletRatio = 3;
        e.note.tupletIndex = 0;
    }
    const StaffSpelling t = StaffSpeller(input(triplets)).spell();
    EXPECT_TRUE(t.chordMembers.isEmpty());
    EXPECT_EQ(t.stepOf.size(), 2);
}

TEST(StaffSpelling, ModeAHidesDuplicateOnsetsAndSpellsNothing) {
    StaffSpellingInput in =
        input({spellAt(0, 60, 2), spellAt(0, 64, 1), spellAt(0.00001, 67), spellAt(2, 66)});
    in.modeB = false;
    const StaffSpelling s = StaffSpeller(in).spell();
    // Here the start alone counts: entry 1 is hidden although its length differs from that of
    // entry 0, which would prevent a chord in the other mode. Entry 2 starts 0.00001 later and
    // already counts as a separate onset.
    EXPECT_EQ(s.chordMembers, (QSet<int>{1}));
    EXPECT_TRUE(s.stepOf.isEmpty());
    EXPECT_TRUE(s.accidentalOf.isEmpty());
}

TEST(StaffSpelling, Lookups) {
    // N.C. and Bb7 cover the same two beats, so the lookups reveal which of them takes the first
    // block and which passes on to one with tones.
    const QList<ChordBar> chords{spellChord("N.C.", 0, 2), spellChord("Bb7", 0, 2), spellChord("D", 2, 2)};
    StaffSpellingInput in = input(
        {spellAt(0, 70), ResolvedEntry{Note{.startBeat = 1, .lengthBeats = 1}, false}, spellAt(2, 63, 1, 1)},
        0, 0, AccidentalDisplayMode::keyBased, chords);
    const StaffSpeller speller(in);
    // The tones come as sorted pitch classes: Bb, D, F and Ab are 10, 2, 5 and 8. Beat 5 lies
    // after the end of the last block, so it has no tones, which is not the same as an empty list.
    EXPECT_EQ(speller.tonesForChordAt(0), (QList<int>{2, 5, 8, 10})); // N.C. skipped
    EXPECT_EQ(speller.tonesForChordAt(5), std::nullopt);
    EXPECT_TRUE(speller.preferFlatForChordAt(9));    // none sounds
    EXPECT_FALSE(speller.preferFlatForChordAt(2.5)); // D: sharps

    EXPECT_EQ(speller.renderedStepOf(0), 0);  // a Bb7 tone, flat as N.C. (first to sound) prefers
    EXPECT_EQ(speller.renderedStepOf(1), -1); // no pitch
    // Pitch 63 as a sharp is D sharp, at -5; as E flat it would be at -4.
    EXPECT_EQ(speller.renderedStepOf(2), -5); // forced sharp: drawn on D
    EXPECT_EQ(speller.renderedStepOf(7), -1); // out of range

    // N.C. sounds first at beat 0: no chord to judge by.
    EXPECT_EQ(speller.isDiatonicNote(spellAt(0, 70).note, std::nullopt), std::nullopt);
    EXPECT_EQ(speller.isDiatonicNote(spellAt(2, 66).note, std::nullopt), true); // F# in D
    EXPECT_EQ(speller.isDiatonicNote(spellAt(2, 65).note, std::nullopt), false);
    // Given pitch classes are used in place of the sounding chord, so there is an answer even at
    // beat 0, where the chord alone gave none. A rest has no pitch to judge and gets no answer
    // either way.
    EXPECT_EQ(speller.isDiatonicNote(spellAt(0, 66).note, keyPitchClasses(0, 0)), false);
    EXPECT_EQ(speller.isDiatonicNote(Note{.lengthBeats = 1, .isRest = true}, keyPitchClasses(0, 0)),
              std::nullopt);

    // One pitch takes its letter from the chord name passed in: 66 is G flat at -2 under Gb and F
    // sharp at -3 under D.
    EXPECT_EQ(speller.posOfCont(66, "Gb"), (StaffPosition{kFlatGlyph, -2}));
    EXPECT_EQ(speller.posOfCont(66, "D"), (StaffPosition{kSharpGlyph, -3}));
}
