// Chord guessing per bar and the suggested progression over the bars.
#include "model/chord_guess.h"

#include "support/utf8.h"

#include <gtest/gtest.h>

using namespace cv;
using cv::test::u;

namespace {

KeyGuess key(const char* name, int sharps, int flats, bool minor, int tonic) {
    return {.keyName = u(name), .sharps = sharps, .flats = flats, .minor = minor, .tonicPc = tonic};
}

// Both keys have no sharps or flats, so the accidentals cannot tell them apart. The minor flag and
// the tonic pitch class, 0 for C and 9 for A, have to.
const KeyGuess cMajor = key("C-Dur", 0, 0, false, 0);
const KeyGuess aMinor = key("a-Moll", 0, 0, true, 9);

// A bar of whole notes sounding together from beat 0.
BarPtr wholeNotes(const QList<int>& pitches, Bar fields = {}) {
    // The notes are added to whatever the caller put into fields, so a bar can carry a section
    // label as well as its melody.
    for (int p : pitches)
        fields.notes.append({.startBeat = 0, .lengthBeats = 4, .pitchMidi = p});
    return Bar::make(std::move(fields));
}

QStringList chordsOf(const QList<ChordGuess>& g) {
    QStringList out;
    for (const ChordGuess& c : g)
        out.append(c.chord);
    return out;
}

// Takes the chord chosen for each step. The step's alternatives hold the ranking of the bar by
// itself and are checked separately.
QStringList chordsOf(const QList<ProgressionStep>& steps) {
    QStringList out;
    for (const ProgressionStep& s : steps)
        out.append(s.chord);
    return out;
}

// C on the downbeat (counting double), E, and a long G.
const BarPtr cegBar = Bar::make({.notes = {{.startBeat = 0, .lengthBeats = 1, .pitchMidi = 60},
                                           {.startBeat = 1, .lengthBeats = 1, .pitchMidi = 64},
                                           {.startBeat = 2, .lengthBeats = 2, .pitchMidi = 67}}});

} // namespace

TEST(ChordGuess, BarRatedAgainstTheKeysChords) {
    const QList<ChordGuess> all = guessChordsForBar(*cegBar, cMajor, false, 9);
    // The weights are C 2 (one beat, doubled), E 1 and G 2, five in all. Em holds E and G, 3/5 =
    // 0.6, and the listed 0.65 fits a bonus of a quarter of the root's share, 0.25 * 1/5. G gets
    // 0.4 + 0.1 the same way, while Am and F, whose roots are not played, stay at 0.6 and 0.4.
    const QList<ChordGuess> want = {{u("C"), 1.0}, {u("Em"), 0.65}, {u("Am"), 0.6},
                                    {u("G"), 0.5}, {u("G7"), 0.5},  {u("F"), 0.4}};
    ASSERT_EQ(chordsOf(all), chordsOf(want)) << "chords without any melody tone are dropped";
    for (int i = 0; i < want.size(); ++i)
        EXPECT_NEAR(all[i].score, want[i].score, 1e-12) << want[i].chord.toStdString();

    // Without a limit argument the list stops after the best three.
    EXPECT_EQ(chordsOf(guessChordsForBar(*cegBar, cMajor, false)), (QStringList{"C", "Em", "Am"}));

    const QList<ChordGuess> sevenths = guessChordsForBar(*cegBar, cMajor, true);
    EXPECT_EQ(chordsOf(sevenths), (QStringList{"Cmaj7", "Am7", "Em7"}));
    EXPECT_EQ(sevenths[0].score, 1.0);
    EXPECT_EQ(sevenths[1].score, 1.0) << "A C E G holds every note; Cmaj7 stays first on the tie";
}

TEST(ChordGuess, BarsWithoutPitchedNotesHaveNoCandidates) {
    const BarPtr rests = Bar::make({.notes = {{.startBeat = 0, .lengthBeats = 4, .isRest = true}}});
    const BarPtr chordsOnly = Bar::make({.chordBars = {{.lengthBeats = 4, .chord = u("C")}}});
    EXPECT_TRUE(guessChordsForBar(*rests, cMajor, false).isEmpty());
    EXPECT_TRUE(guessChordsForBar(*chordsOnly, cMajor, false).isEmpty());
    EXPECT_TRUE(guessChordsForBar(*cegBar, cMajor, false, 0).isEmpty());

    // The map is keyed by bar index, and a bar without candidates gets no entry at all, not an
    // empty list. The one key is therefore 1, the place of cegBar.
    const QMap<int, QList<ChordGuess>> map = guessChordsForBars({rests, cegBar, chordsOnly}, cMajor, false);
    EXPECT_EQ(map.keys(), QList<int>{1});
    EXPECT_EQ(chordsOf(map.value(1)), (QStringList{"C", "Em", "Am"}));
    EXPECT_TRUE(suggestProgression({rests, chordsOnly}, cMajor, false).isEmpty());
}

TEST(ChordGuess, DegreeNamesFollowTheKey) {
    struct Case {
        KeyGuess key;
        bool sevenths;
        QStringList want;
    };
    // A minor key lists the degrees of its relative major, so d-Moll with one flat starts at F,
    // and its list ends after seven names. Major keys add the major chord on the flat seventh as
    // an eighth. The sevenths switch leaves the m7b5 chord and that eighth one as they are.
    const Case cases[] = {
        {cMajor, false, {"C", "Dm", "Em", "F", "G", "Am", "Bm7b5", "Bb"}},
        {cMajor, true, {"Cmaj7", "Dm7", "Em7", "Fmaj7", "G7", "Am7", "Bm7b5", "Bb"}},
        {aMinor, false, {"C", "Dm", "Em", "F", "G", "Am", "Bm7b5"}},
        {key("d-Moll", 0, 1, true, 2), false, {"F", "Gm", "Am", "Bb", "C", "Dm", "Em7b5"}},
        {key("G-Dur", 1, 0, false, 7), true, {"Gmaj7", "Am7", "Bm7", "Cmaj7", "D7", "Em7", "F#m7b5", "F"}},
        {key("E-Dur", 4, 0, false, 4), false, {"E", "F#m", "G#m", "A", "B", "C#m", "D#m7b5", "D"}},
        {key("Es-Dur", 0, 3, false, 3), false, {"Eb", "Fm", "Gm", "Ab", "Bb", "Cm", "Dm7b5", "Db"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stufenNamen(c.key, c.sevenths), c.want) << c.key.keyName.toStdString();
}

TEST(ChordGuess, MinorKeyRatesTheRelativeMajorsChords) {
    const BarPtr a = wholeNotes({57, 60, 64});
    const QList<ChordGuess> g = guessChordsForBar(*a, aMinor, false, 9);
    // 57, 60 and 64 are A, C and E, all three tones of Am. C and F hold just two of them each, so
    // Am leads although the list of degrees starts at C.
    EXPECT_EQ(g.first().chord, u("Am"));
    for (const ChordGuess& c : g)
        EXPECT_NE(c.chord, u("Bb")) << "no flat seventh degree in minor";
}

TEST(ChordGuess, ChordPitchClassesBySuffix) {
    EXPECT_EQ(akkordPcs(0, u("")), (QList<int>{0, 4, 7}));
    EXPECT_EQ(akkordPcs(2, u("m")), (QList<int>{2, 5, 9}));
    // The tones come in chord order from the root, wrapped at 12 and not sorted: 7, 7 + 4 = 11, 7
    // + 7 = 14 gives 2, 7 + 10 = 17 gives 5.
    EXPECT_EQ(akkordPcs(7, u("7")), (QList<int>{7, 11, 2, 5}));
    EXPECT_EQ(akkordPcs(5, u("maj7")), (QList<int>{5, 9, 0, 4}));
    EXPECT_EQ(akkordPcs(9, u("m7")), (QList<int>{9, 0, 4, 7}));
    EXPECT_EQ(akkordPcs(11, u("m7b5")), (QList<int>{11, 2, 5, 9}));
    EXPECT_EQ(akkordPcs(10, u("sus4")), (QList<int>{10, 2, 5})) << "unknown suffixes read as major";
}

TEST(ChordGuess, TransitionTable) {
    // Rows are the chord left, columns the chord reached, and the table is not symmetric. With the
    // numbers read as places in the C-Dur list above, 4 to 0 is G to C at 0.3, while C to G gets
    // 0.18. Numbers outside 0 to 7 give 0.0.
    const double want[8][8] = {
        {0.1, 0.18, 0, 0.3, 0.18, 0.18, 0, 0.22}, {0.18, 0.1, 0, 0, 0.3, 0, 0, 0},
        {0, 0, 0.1, 0.18, 0, 0.3, 0, 0},          {0.18, 0.18, 0, 0.1, 0.18, 0, 0.3, 0.22},
        {0.3, 0, 0, 0.18, 0.1, 0.18, 0, 0},       {0, 0.3, 0, 0.18, 0.18, 0.1, 0, 0.22},
        {0.18, 0, 0.3, 0, 0, 0, 0.1, 0},          {0.3, 0, 0, 0.22, 0, 0, 0, 0.1},
    };
    for (int from = 0; from < 8; ++from)
        for (int to = 0; to < 8; ++to)
            EXPECT_EQ(uebergang(from, to), want[from][to]) << from << " -> " << to;
    EXPECT_EQ(uebergang(-1, 0), 0.0);
    EXPECT_EQ(uebergang(0, 8), 0.0);
}

TEST(ChordGuess, PhraseEnds) {
    QList<BarPtr> plain;
    for (int i = 0; i < 12; ++i)
        plain.append(Bar::make());
    // Without marks a phrase ends after each fourth bar, indices 3, 7 and 11, and after the last
    // bar.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(phraseEndsAfter(plain, i), (i + 1) % 4 == 0 || i == 11) << i;
    EXPECT_TRUE(phraseEndsAfter(plain, 40)) << "past the end";
    EXPECT_FALSE(phraseEndsAfter(plain, -1));

    QList<BarPtr> marked = plain;
    marked[5] = Bar::make({.sectionLabel = u("B")});
    marked[8] = Bar::make({.endBarline = Barline::repeatEnd});
    marked[10] = Bar::make({.endBarline = Barline::repeatStart});
    // Bar 4 ends a phrase because bar 5 carries a label, bar 8 because its own barline closes a
    // repeat, bar 11 because it is last. Bars 3 and 7 are missing: once the song has structure
    // marks, counting in fours no longer applies.
    const QList<int> ends = {4, 8, 9, 11};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(phraseEndsAfter(marked, i), ends.contains(i)) << i;

    QList<BarPtr> blankLabel = plain;
    blankLabel[2] = Bar::make({.sectionLabel = u("  ")});
    EXPECT_TRUE(phraseEndsAfter(blankLabel, 3)) << "a blank label is no structure mark";

    // finalThin on bar 1 ends no phrase itself, yet it counts as a mark and so takes away the end
    // after bar 3. The last bar still closes one.
    QList<BarPtr> thin = plain;
    thin[1] = Bar::make({.endBarline = Barline::finalThin});
    EXPECT_FALSE(phraseEndsAfter(thin, 3)) << "any other barline switches the four-bar rule off";
    EXPECT_FALSE(phraseEndsAfter(thin, 1));
    EXPECT_TRUE(phraseEndsAfter(thin, 11));
}

TEST(ChordGuess, ProgressionPrefersGoodSuccessions) {
    const QList<BarPtr> bars = {wholeNotes({64}), wholeNotes({64}), wholeNotes({62}), wholeNotes({60})};
    // Several chords hold each single note in full, so the transitions matter. Em, Am, G, C adds
    // up to 0.3 + 0.18 + 0.3 = 0.78, the local favourites C, C, Dm, C only to 0.1 + 0.18 + 0.18 =
    // 0.46. Em, Am, Dm, C would also reach 0.78, so the table alone does not settle the third bar.
    const QList<ProgressionStep> steps = suggestProgression(bars, cMajor, false);
    ASSERT_EQ(steps.size(), 4);
    EXPECT_EQ(chordsOf(steps), (QStringList{"Em", "Am", "G", "C"}));
    const char* local[] = {"C", "C", "Dm", "C"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(steps[i].barIndex, i);
        ASSERT_EQ(steps[i].alternatives.size(), 3);
        // The alternatives keep the bar's own ranking, whatever the chain chose, and
        // differsFromLocal compares the chosen chord with the first of them.
        EXPECT_EQ(steps[i].alternatives.first().chord, u(local[i]));
        EXPECT_EQ(steps[i].differsFromLocal(), i < 3) << i;
    }
    EXPECT_NEAR(steps[0].score, 1.0, 1e-12) << "E is the root of Em, clamped";
    EXPECT_NEAR(steps[2].score, 1.0, 1e-12) << "D is the fifth of G";
}

TEST(ChordGuess, ProgressionOfTriadsAndGaps) {
    const QList<BarPtr> triads = {wholeNotes({60, 64, 67}), wholeNotes({65, 69, 72}),
                                  wholeNotes({67, 71, 74}), wholeNotes({60, 64, 67})};
    EXPECT_EQ(chordsOf(suggestProgression(triads, cMajor, false)), (QStringList{"C", "F", "G", "C"}));

    // A bar without notes gets no step; the chain goes on over it.
    const QList<BarPtr> gap = {triads[0], Bar::make(), triads[2], triads[3]};
    const QList<ProgressionStep> steps = suggestProgression(gap, cMajor, false);
    ASSERT_EQ(steps.size(), 3);
    // After a gap the place in the list and the bar index part: the second step belongs to bar 2,
    // so callers must go by barIndex.
    EXPECT_EQ(steps[1].barIndex, 2);
    EXPECT_EQ(chordsOf(steps), (QStringList{"C", "G", "C"}));
}

TEST(ChordGuess, MinorKeyCadencesOnItsOwnTonic) {
    // A C E | D F A | E G# B | A C E in a-Moll: the phrase closes on Am with Em before it (E major
    // is no candidate chord), not on the relative major's C and G.
    const QList<ProgressionStep> minor =
        suggestProgression({wholeNotes({57, 60, 64}), wholeNotes({62, 65, 69}), wholeNotes({64, 68, 71}),
                            wholeNotes({57, 60, 64})},
                           aMinor, false);
    EXPECT_EQ(chordsOf(minor), (QStringList{"Am", "Dm", "Em", "Am"}));

    const QList<ProgressionStep> eMinor =
        suggestProgression({wholeNotes({64, 67, 71}), wholeNotes({60, 64, 69}), wholeNotes({62, 65, 69}),
                            wholeNotes({64, 67, 71})},
                           key("e-Moll", 1, 0, true, 4), false);
    EXPECT_EQ(eMinor.last().chord, u("Em"));
}

TEST(ChordGuess, CadenceAtAPhraseEnd) {
    // E G B is Em locally; when a section starts after it, the phrase closes there on the tonic.
    const QList<BarPtr> plain = {wholeNotes({67, 71, 74}), wholeNotes({64, 67, 71}),
                                 wholeNotes({65, 69}),     wholeNotes({62, 65}),
                                 wholeNotes({67, 71}),     wholeNotes({64, 67, 71})};
    EXPECT_EQ(chordsOf(suggestProgression(plain, cMajor, false)),
              (QStringList{"G", "Em", "F", "Dm", "G", "C"}));

    QList<BarPtr> sections = plain;
    // The label on bar 2 moves a phrase end to bar 1, so the G of bar 0 now resolves to C there.
    // In the plain list bar 1 lies inside a phrase and keeps Em.
    sections[2] = wholeNotes({65, 69}, Bar{.sectionLabel = u("B")});
    const QList<ProgressionStep> steps = suggestProgression(sections, cMajor, false);
    EXPECT_EQ(chordsOf(steps), (QStringList{"G", "C", "F", "Dm", "G", "C"}));
    EXPECT_EQ(steps[1].alternatives.first().chord, u("Em"));
    EXPECT_TRUE(steps[1].differsFromLocal());
    // The score tells how well the chosen chord fits the melody and leaves out the cadence that
    // made it win. C itself is not played, so no root bonus is added to the 16 of 24.
    EXPECT_NEAR(steps[1].score, 16.0 / 24.0, 1e-12) << "E and G of C, over E G B each eight beats' weight";
}

TEST(ChordGuess, BarHasChord) {
    // One chord entry is not enough: N.C. in either letter case and blank text count as no chord.
    // Whether the text can be read as a chord is not asked.
    const auto withChord = [](const char* c) {
        return Bar::make({.chordBars = {{.lengthBeats = 4, .chord = u(c)}}});
    };
    EXPECT_FALSE(barHasChord(*Bar::make()));
    EXPECT_FALSE(barHasChord(*withChord("N.C.")));
    EXPECT_FALSE(barHasChord(*withChord("n.c.")));
    EXPECT_FALSE(barHasChord(*withChord("  ")));
    EXPECT_TRUE(barHasChord(*withChord("Dm7")));
    EXPECT_TRUE(barHasChord(*withChord("X7"))) << "any text but N.C. counts";
}
