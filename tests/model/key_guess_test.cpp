// Key guessing from melody and chords: material, profile correlation, confidence and doubts.
#include "model/key_guess.h"

#include "support/utf8.h"

#include <gtest/gtest.h>

using namespace cv;
using cv::test::u;

namespace {

// One bar of notes, each `length` beats long, one after another.
BarPtr melodyBar(const QList<int>& pitches, double length = 1.0) {
    QList<Note> notes;
    // Running start beat: with a length of 2 the notes begin at 0, 2, 4. Nothing stops the sum
    // from passing the bar's length, and some cases put eight quarters into one bar.
    double beat = 0;
    for (int p : pitches) {
        notes.append({.startBeat = beat, .lengthBeats = length, .pitchMidi = p});
        beat += length;
    }
    return Bar::make({.notes = notes});
}

// The text goes in as given, so the same helper also makes bars with "N.C." or unreadable chords.
BarPtr chordBar(const char* chord, double length = 4.0) {
    return Bar::make({.chordBars = {{.startBeat = 0, .lengthBeats = length, .chord = u(chord)}}});
}

// Material for guessKey with weight 1.0 for each note, so the guess is tested apart from reading
// notes out of bars.
QList<WeightedPitch> quarters(const QList<int>& pitches) {
    QList<WeightedPitch> m;
    for (int p : pitches)
        m.append({p, 1.0});
    return m;
}

// Correlation and confidence are left unset; the cases on doubts set the confidence themselves
// where it matters.
KeyGuess expectedKey(const char* name, int sharps, int flats, bool minor, int tonic) {
    return {.keyName = u(name), .sharps = sharps, .flats = flats, .minor = minor, .tonicPc = tonic};
}

// Keeps the order, so comparing the result also checks which doubt is reported first.
QList<KeyDoubtKind> kinds(const QList<KeyDoubt>& doubts) {
    QList<KeyDoubtKind> k;
    for (const KeyDoubt& d : doubts)
        k.append(d.kind);
    return k;
}

} // namespace

TEST(KeyGuess, MelodiesGiveTheKnownCorrelationsAndConfidences) {
    struct Expected {
        const char* name;
        double correlation;
    };
    struct Case {
        const char* what;
        QList<int> pitches;
        Expected best, second, third;
        // The figures fit the lead of the best correlation over the second, times half the number
        // of quarters. Four notes: (0.8305 - 0.6721) × 2 = 0.3168. Eight notes: (0.8812 - 0.6679)
        // × 4 = 0.8532, which is 0.8535 within the rounding of the inputs. A clear lead from few
        // notes therefore still counts for little.
        double confidence;
    };
    // Figures of the standard Krumhansl–Kessler profiles, to four places.
    const Case cases[] = {
        {"C E G C", {60, 64, 67, 72}, {"C-Dur", 0.8305}, {"c-Moll", 0.6721}, {"a-Moll", 0.4747}, 0.3168},
        {"C major scale",
         {60, 62, 64, 65, 67, 69, 71, 72},
         {"C-Dur", 0.8812},
         {"a-Moll", 0.6679},
         {"c-Moll", 0.5739},
         0.8535},
        {"A C E A", {57, 60, 64, 69}, {"a-Moll", 0.8515}, {"A-Dur", 0.7096}, {"D-Dur", 0.3325}, 0.2839},
        {"single C", {60}, {"C-Dur", 0.6845}, {"c-Moll", 0.6842}, {"a-Moll", 0.4362}, 0.0001},
    };
    for (const Case& c : cases) {
        const QList<KeyGuess> g = guessKey(quarters(c.pitches));
        // Has to stop the test on failure, since three guesses are indexed below.
        ASSERT_EQ(g.size(), 3) << c.what;
        const Expected want[] = {c.best, c.second, c.third};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(g[i].keyName, u(want[i].name)) << c.what << " #" << i;
            // Half a unit of the fourth decimal place, the precision of the listed figures.
            EXPECT_NEAR(g[i].correlation, want[i].correlation, 5e-5) << c.what << " #" << i;
        }
        EXPECT_NEAR(g[0].confidence, c.confidence, 5e-5) << c.what;
        // Only the best guess carries a confidence; the others stay at exactly 0.
        EXPECT_EQ(g[1].confidence, 0.0);
        EXPECT_EQ(g[2].confidence, 0.0);
    }
}

TEST(KeyGuess, GuessCarriesTheKeyTableEntry) {
    // A major scale from pitch 66, and 66 mod 12 = 6 is the expected tonic. The key is spelt with
    // six sharps, not six flats.
    const QList<KeyGuess> fs = guessKey(quarters({66, 68, 70, 71, 73, 75, 77, 78}));
    EXPECT_EQ(fs[0].keyName, u("Fis-Dur"));
    EXPECT_EQ(fs[0].sharps, 6);
    EXPECT_EQ(fs[0].flats, 0);
    EXPECT_EQ(fs[0].tonicPc, 6);
    EXPECT_FALSE(fs[0].minor);

    // A minor scale from 63 with a raised seventh, 74. The tonic is 63 mod 12 = 3, and the key is
    // spelt with six flats.
    const QList<KeyGuess> es = guessKey(quarters({63, 65, 66, 68, 70, 71, 74, 75}));
    EXPECT_EQ(es[0].keyName, u("es-Moll"));
    EXPECT_EQ(es[0].flats, 6);
    EXPECT_EQ(es[0].tonicPc, 3) << "a minor key keeps its own tonic";
    EXPECT_TRUE(es[0].minor);
}

TEST(KeyGuess, EmptyAndFlatMaterial) {
    EXPECT_TRUE(guessKey({}).isEmpty());
    // The final-entry bonus cancels the only weight: every correlation is 0 and the table order
    // (lower tonic first, major before minor) decides.
    const QList<KeyGuess> flat = guessKey({{60, -2.0}});
    ASSERT_EQ(flat.size(), 3);
    EXPECT_EQ(flat[0].keyName, u("C-Dur"));
    EXPECT_EQ(flat[1].keyName, u("c-Moll"));
    EXPECT_EQ(flat[2].keyName, u("Des-Dur"));
    // With every key tied the best one has no lead, so its confidence is 0.
    EXPECT_EQ(flat[0].confidence, 0.0);
}

TEST(KeyGuess, CorrelationAndNormalising) {
    EXPECT_NEAR(korrelation(kMajorKeyProfile, kMajorKeyProfile), 1.0, 1e-12);
    KeyProfile negated{};
    for (int i = 0; i < 12; ++i)
        negated[i] = -kMinorKeyProfile[i];
    EXPECT_NEAR(korrelation(negated, kMinorKeyProfile), -1.0, 1e-12);
    // A constant profile has no variance, so the usual formula would divide by zero; the result
    // must be 0, not NaN.
    KeyProfile flat{};
    flat.fill(3.0);
    EXPECT_EQ(korrelation(flat, kMajorKeyProfile), 0.0);

    // The weights sum to 4 and are scaled to a sum of 8, so each one doubles and their proportions
    // stay.
    const QList<WeightedPitch> n = normiert({{60, 1.0}, {64, 3.0}}, 8.0);
    EXPECT_EQ(n, (QList<WeightedPitch>{{60, 2.0}, {64, 6.0}}));
    // A sum of 0 cannot be scaled to 8, so the entries are dropped instead of being divided by
    // zero.
    EXPECT_TRUE(normiert({{60, 0.0}}, 8.0).isEmpty());
    EXPECT_TRUE(normiert({}, 8.0).isEmpty());
}

TEST(KeyGuess, MelodyMaterialSkipsRestsAndWeighsByLength) {
    // The rest adds nothing, and neither does the last note, which has no pitch. The note of
    // length 0 is kept and weighs 1.0, so it does not vanish from the material.
    const BarPtr bar = Bar::make({.notes = {{.startBeat = 0, .lengthBeats = 2, .pitchMidi = 62},
                                            {.startBeat = 2, .lengthBeats = 1, .isRest = true},
                                            {.startBeat = 3, .lengthBeats = 0, .pitchMidi = 67},
                                            {.startBeat = 3, .lengthBeats = 1}}});
    EXPECT_EQ(weightedPitchesOf({bar, melodyBar({72}, 0.5)}),
              (QList<WeightedPitch>{{62, 2.0}, {67, 1.0}, {72, 0.5}}));
}

TEST(KeyGuess, ChordMaterialWeighsRootsDominantsAndTheLastChord) {
    // Only G7 counts in this bar. "n.c." is matched in lower case too, a blank text is passed
    // over, and X7 casts no dominant vote despite its 7, because its root cannot be read.
    const BarPtr bar = Bar::make({.chordBars = {{.startBeat = 0, .lengthBeats = 2, .chord = u("G7")},
                                                {.startBeat = 2, .lengthBeats = 1, .chord = u("n.c.")},
                                                {.startBeat = 3, .lengthBeats = 1, .chord = u("  ")},
                                                {.startBeat = 3, .lengthBeats = 1, .chord = u("X7")}}});
    // A chord tone weighs its length in beats and the root 1.5 times that: G7 over two beats gives
    // 2.0 and 3.0, C over four beats gives 4.0 and 6.0. The vote for C weighs as much as the root
    // of G7, 3.0. The order of entries is compared too.
    const QList<WeightedPitch> want = {
        {2, 2.0}, {5, 2.0}, {7, 3.0}, {11, 2.0}, // G7, root weighing 1.5
        {0, 3.0},                                // the dominant seventh votes for C
        {0, 6.0}, {4, 4.0}, {7, 4.0},            // C over a whole bar
        {0, 2.5},                                // the last chord's root
    };
    EXPECT_EQ(weightedPitchesOfChords({bar, chordBar("C")}), want);
    // The extra weight for the last chord needs a readable chord, so "N.C." alone leaves nothing.
    EXPECT_TRUE(weightedPitchesOfChords({chordBar("N.C.")}).isEmpty());
}

TEST(KeyGuess, AnalysisWeighsChordsThreeTimesTheMelody) {
    // Notes are taken out of a helper bar so that one bar can hold chord and melody; the last bar
    // has a chord only.
    const QList<BarPtr> bars = {
        Bar::make({.chordBars = {{.lengthBeats = 4, .chord = u("Am")}},
                   .notes = melodyBar({69, 72, 76, 69})->notes}),
        Bar::make(
            {.chordBars = {{.lengthBeats = 4, .chord = u("Dm")}}, .notes = melodyBar({74, 71}, 2)->notes}),
        Bar::make(
            {.chordBars = {{.lengthBeats = 4, .chord = u("E7")}}, .notes = melodyBar({68, 69}, 2)->notes}),
        chordBar("Am"),
    };
    const HarmonyResult r = analyzeHarmony(bars);
    ASSERT_TRUE(r.melodyKey && r.chordKey);
    EXPECT_EQ(r.melodyKey->keyName, u("a-Moll"));
    EXPECT_NEAR(r.melodyKey->correlation, 0.7160, 5e-5);
    EXPECT_NEAR(r.melodyKey->confidence, 0.0652, 5e-5);
    EXPECT_EQ(r.chordKey->keyName, u("a-Moll"));
    EXPECT_NEAR(r.chordKey->correlation, 0.8911, 5e-5);
    EXPECT_NEAR(r.chordKey->confidence, 0.4779, 5e-5);
    ASSERT_EQ(r.candidates.size(), 3);
    EXPECT_EQ(r.candidates[0].keyName, u("a-Moll"));
    // The combined correlation lies between melody (0.7160) and chords (0.8911), much nearer the
    // chords because of their greater weight.
    EXPECT_NEAR(r.candidates[0].correlation, 0.8656, 5e-5);
    EXPECT_NEAR(r.candidates[0].confidence, 0.3941, 5e-5);
    EXPECT_EQ(r.candidates[1].keyName, u("A-Dur"));
    EXPECT_EQ(r.candidates[2].keyName, u("D-Dur"));
}

TEST(KeyGuess, AnalysisOfNothingAndOfOneSideOnly) {
    // Bars are present but give no material: one is empty and the other holds no chord.
    const HarmonyResult none = analyzeHarmony({Bar::make(), chordBar("N.C.")});
    EXPECT_TRUE(none.candidates.isEmpty());
    EXPECT_FALSE(none.melodyKey.has_value());
    EXPECT_FALSE(none.chordKey.has_value());
    // Without candidates there is no guess to doubt, so not even the lack of material is reported.
    EXPECT_TRUE(explainKeyDoubt(none, {}).isEmpty());

    const HarmonyResult melodyOnly = analyzeHarmony({melodyBar({60, 64, 67, 72})});
    EXPECT_FALSE(melodyOnly.chordKey.has_value());
    ASSERT_EQ(melodyOnly.candidates.size(), 3);
    // The same figure as guessKey gives for these four quarters, so a missing chord side does not
    // lower the confidence.
    EXPECT_NEAR(melodyOnly.candidates[0].confidence, 0.3168, 5e-5);

    const HarmonyResult chordsOnly = analyzeHarmony({chordBar("F"), chordBar("C7"), chordBar("F")});
    EXPECT_FALSE(chordsOnly.melodyKey.has_value());
    EXPECT_EQ(chordsOnly.candidates[0].keyName, u("F-Dur"));
    // With chords as the only material the combined guess rests on the same weights, so the two
    // correlations are compared exactly.
    EXPECT_EQ(chordsOnly.candidates[0].correlation, chordsOnly.chordKey->correlation);
}

TEST(KeyGuess, DoubtsOfMelodies) {
    // A confidence of 0.3168 is low enough for doubts to be listed, and four notes are too few.
    const QList<BarPtr> arpeggio = {melodyBar({60, 64, 67, 72})};
    EXPECT_EQ(kinds(explainKeyDoubt(analyzeHarmony(arpeggio), arpeggio)), QList{KeyDoubtKind::littleMaterial})
        << "C-Dur and c-Moll differ in three pitch classes";

    const QList<BarPtr> scale = {melodyBar({60, 62, 64, 65}), melodyBar({67, 69, 71, 72})};
    EXPECT_TRUE(explainKeyDoubt(analyzeHarmony(scale), scale).isEmpty()) << "confidence 0.85 is fairly sure";
}

TEST(KeyGuess, DoubtsOfTheTwoBestKeys) {
    struct Case {
        KeyGuess a, b;
        KeyDoubtKind kind;
        const char* tone;
    };
    // The tone is the one the second key has and the first lacks: C-Dur to G-Dur gives Fis. In
    // German note names H is B natural and B is B flat, so F-Dur and C-Dur give H in one order and
    // B in the other.
    const Case cases[] = {
        {expectedKey("G-Dur", 1, 0, false, 7), expectedKey("e-Moll", 1, 0, true, 4),
         KeyDoubtKind::parallelKeys, nullptr},
        {expectedKey("C-Dur", 0, 0, false, 0), expectedKey("G-Dur", 1, 0, false, 7),
         KeyDoubtKind::oneToneApart, "Fis"},
        {expectedKey("F-Dur", 0, 1, false, 5), expectedKey("C-Dur", 0, 0, false, 0),
         KeyDoubtKind::oneToneApart, "H"},
        {expectedKey("C-Dur", 0, 0, false, 0), expectedKey("F-Dur", 0, 1, false, 5),
         KeyDoubtKind::oneToneApart, "B"},
        {expectedKey("D-Dur", 2, 0, false, 2), expectedKey("a-Moll", 0, 0, true, 9),
         KeyDoubtKind::littleMaterial, nullptr},
    };
    for (const Case& c : cases) {
        // The result is filled in by hand, so each pair of keys is tested without finding material
        // that leads to it.
        HarmonyResult r;
        r.candidates = {c.a, c.b};
        r.candidates[0].confidence = 0.2;
        const QList<KeyDoubt> d = explainKeyDoubt(r, {});
        ASSERT_FALSE(d.isEmpty());
        EXPECT_EQ(d.first().kind, c.kind) << c.a.keyName.toStdString() << " / " << c.b.keyName.toStdString();
        EXPECT_EQ(d.last().kind, KeyDoubtKind::littleMaterial) << "no material at all";
        // Here the first and last doubt are the same entry, which has no pair of keys to compare.
        if (c.kind == KeyDoubtKind::littleMaterial) {
            EXPECT_EQ(d.size(), 1) << "two accidentals apart is no single-tone doubt";
            continue;
        }
        EXPECT_EQ(d.first().keyA, c.a.keyName);
        EXPECT_EQ(d.first().keyB, c.b.keyName);
        // A null tone stands for an empty optional and must not reach u().
        EXPECT_EQ(d.first().tone, c.tone ? std::optional(u(c.tone)) : std::nullopt);
    }

    // The pair that counted as parallel keys at confidence 0.2 raises nothing at 0.6, and neither
    // does the empty bar list: a high enough confidence silences the doubts about material too.
    HarmonyResult sure;
    sure.candidates = {expectedKey("G-Dur", 1, 0, false, 7), expectedKey("e-Moll", 1, 0, true, 4)};
    sure.candidates[0].confidence = 0.6;
    EXPECT_TRUE(explainKeyDoubt(sure, {}).isEmpty());
}

TEST(KeyGuess, DoubtsOfChords) {
    HarmonyResult r;
    // With a single candidate there is no pair to compare, so only doubts about the material can
    // appear.
    r.candidates = {expectedKey("C-Dur", 0, 0, false, 0)};

    // X7 does not pass for a dominant seventh, so that doubt comes first, followed by the one
    // about having only two chords.
    const QList<BarPtr> unreadable = {chordBar("X7"), chordBar("Qm")};
    EXPECT_EQ(kinds(explainKeyDoubt(r, unreadable)),
              (QList{KeyDoubtKind::noDominantSeventh, KeyDoubtKind::littleMaterial}))
        << "unreadable chords still count as chords";

    const QList<BarPtr> withDominant = {chordBar("C"), chordBar("G7"), chordBar("C"), chordBar("N.C.")};
    EXPECT_EQ(kinds(explainKeyDoubt(r, withDominant)), QList{KeyDoubtKind::littleMaterial})
        << "three chords and no melody are little material; N.C. is no chord";

    // Four chords are enough without a melody, where three were not; only the missing dominant
    // seventh is left.
    const QList<BarPtr> enough = {chordBar("C"), chordBar("F"), chordBar("Dm"), chordBar("Am")};
    EXPECT_EQ(kinds(explainKeyDoubt(r, enough)), QList{KeyDoubtKind::noDominantSeventh});

    // Eight notes are enough without chords, and the doubt about a dominant seventh is not raised
    // when there are no chords at all.
    const QList<BarPtr> eightNotes = {melodyBar({60, 62, 64, 65, 67, 69, 71, 72})};
    EXPECT_TRUE(explainKeyDoubt(r, eightNotes).isEmpty());
}
