// The harmony analysis on its working copy: what Apply returns, what each edit does to the bars,
// what the sentence before Apply says, and the preview through a real engine on fake devices.
#include "dialogs/harmony/harmony_dialog_state.h"

#include "audio/audio_engine_fakes.h"
#include "model/song_geometry.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_controller.h"

#include "support/gui_app.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {

Note note(double start, double length, int pitch) {
    return {.startBeat = start, .lengthBeats = length, .pitchMidi = pitch};
}

// A bar of four quarter notes.
BarPtr tunedBar(std::initializer_list<int> pitches, QList<ChordBar> chords = {}, Bar extra = {}) {
    // The extra bar is the base, so flags and a time signature given there survive. Its chord list
    // is replaced by the chords argument even when that is empty, so chords placed in extra would
    // be lost.
    Bar b = std::move(extra);
    double t = 0;
    for (int p : pitches) {
        b.notes << note(t, 1, p);
        t += 1;
    }
    b.chordBars = std::move(chords);
    return Bar::make(std::move(b));
}

ChordBar block(const QString& text, double start, double length) {
    ChordBar c;
    c.startBeat = start;
    c.lengthBeats = length;
    c.chord = text;
    return c;
}

// C major: a C, an F, a G and a C bar, then an empty bar.
SongPtr cMajorSong(SongFields fields = {}) {
    // Bars passed in through fields are overwritten here, while the key name and signature are
    // kept. No bar carries a chord, so a test that needs one has to add it.
    fields.bars = {tunedBar({60, 64, 67, 72}), tunedBar({65, 69, 72, 69}), tunedBar({67, 71, 74, 71}),
                   tunedBar({72, 67, 64, 60}), Bar::make()};
    return Song::make(std::move(fields));
}

// The settings controller is constructed with the preference store, so the store is declared
// first: members are built in this order and destroyed in reverse.
struct StateFixture {
    MemoryPreferenceStore preferences;
    AppSettingsController settings{
        AppSettings{.language = AppLanguage::en, .useInternationalNoteNames = true}, preferences};
};

QList<QString> chordTexts(const Bar& bar) {
    QList<QString> t;
    for (const ChordBar& c : bar.chordBars)
        t << c.chord;
    return t;
}

} // namespace

TEST(HarmonyState, OpeningAnalysesTheSoundingBarsAndChoosesTheBestKey) {
    StateFixture f;
    const SongPtr song = cMajorSong();
    HarmonyDialogState st(song, f.settings, nullptr);
    const QList<BarPtr> sounding = soundingBars(*song);
    // The expected values come from the same analysis functions run on the same sounding bars, so
    // this test checks how the state wires them together. The key name C-Dur is pinned as a
    // literal.
    const HarmonyResult expected = analyzeHarmony(sounding);
    ASSERT_FALSE(expected.candidates.isEmpty());
    ASSERT_TRUE(st.tonart());
    EXPECT_EQ(st.tonart()->keyName, QStringLiteral("C-Dur"));
    EXPECT_EQ(st.tonarten().size(), expected.candidates.size());
    EXPECT_EQ(st.akkorde(), guessChordsForBars(sounding, *st.tonart(), false));
    EXPECT_EQ(st.verlauf().size(), suggestProgression(sounding, *st.tonart(), false).size());
    EXPECT_TRUE(st.kette());
    EXPECT_TRUE(st.geleerteTakte().isEmpty());
    // Rows carry the bar's index in the song. The four bars with notes are listed, and the empty
    // bar at index 4 is counted as skipped instead, which gives the 1 below.
    EXPECT_EQ(st.zeilenIndizes(), (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(st.uebersprungeneTakte(), 1);
    EXPECT_FALSE(st.hasPreview());
}

TEST(HarmonyState, ApplyWithoutAnEditReturnsTheGivenBarsWithTheChosenKey) {
    StateFixture f;
    // The song's own key name equals the guess, its signature does not: Apply still writes the key.
    const SongPtr song = cMajorSong({.keySigSharps = 2, .keyName = QStringLiteral("C-Dur")});
    HarmonyDialogState st(song, f.settings, nullptr);
    const CvStrings en(AppLanguage::en);
    EXPECT_EQ(st.wirkungsSatz(en, true),
              QStringLiteral("Nothing would be written yet. Until you apply, the song stays as it is."));
    const SongPtr result = st.ergebnisSong();
    // The result is a new song even without an edit, because the chosen key is written into it:
    // the signature goes from two sharps to none. The bars are still the given ones.
    EXPECT_NE(result, song);
    EXPECT_EQ(result->bars, song->bars);
    EXPECT_EQ(result->keyName, QStringLiteral("C-Dur"));
    EXPECT_EQ(result->keySigSharps, 0);
    EXPECT_EQ(result->keySigFlats, 0);
}

TEST(HarmonyState, WithNothingToAnalyseNoKeyIsChosenAndApplyReturnsTheSongAsItIs) {
    StateFixture f;
    const SongPtr song = Song::make({.bars = {Bar::make(), Bar::make()}});
    HarmonyDialogState st(song, f.settings, nullptr);
    EXPECT_FALSE(st.tonart());
    EXPECT_TRUE(st.akkorde().isEmpty());
    EXPECT_TRUE(st.verlauf().isEmpty());
    // Filling has to cope with having no candidates. Nothing is added to the two empty bars, and
    // with no key chosen there is no key to write either, so the given song comes back.
    st.fuelleLeere();
    EXPECT_EQ(st.ergebnisSong(), song);
}

TEST(HarmonyState, SettingAChordLeavesOneBlockOverTheWholeBarInItsTimeSignature) {
    StateFixture f;
    // Bar 1 carries the change to 3/4 and bar 2 sets no signature of its own, so the length of a
    // block set in bar 2 has to be found from the bars before it.
    Bar threeFour;
    threeFour.timeSigNumerator = 3;
    threeFour.timeSigDenominator = 4;
    const SongPtr song =
        Song::make({.bars = {tunedBar({60, 64, 67, 72}, {block("Am", 0, 2), block("Dm", 2, 2)}),
                             tunedBar({65, 69, 72}, {block("F", 0, 3)}, threeFour), tunedBar({67, 71, 74})}});
    HarmonyDialogState st(song, f.settings, nullptr);
    // Bar 0 starts with two blocks, Am over beats 0 to 2 and Dm over beats 2 to 4. Setting C
    // replaces both with one block that starts at 0 and is 4 beats long.
    st.setzeAkkord(0, QStringLiteral("C"));
    st.setzeAkkord(2, QStringLiteral("G"));
    const Song& s = *st.song();
    ASSERT_EQ(s.bars[0]->chordBars.size(), 1);
    const ChordBar& c = s.bars[0]->chordBars[0];
    EXPECT_EQ(c.chord, QStringLiteral("C"));
    EXPECT_EQ(c.startBeat, 0);
    EXPECT_EQ(c.lengthBeats, 4);
    EXPECT_EQ(c.preExtension, 0);
    EXPECT_FALSE(c.hideInPrintMode);
    EXPECT_EQ(c.bowToNext, BowToNext::none);
    EXPECT_FALSE(c.ctId);
    ASSERT_EQ(s.bars[2]->chordBars.size(), 1);
    EXPECT_EQ(s.bars[2]->chordBars[0].lengthBeats, 3) << "the 3/4 of bar 2 is still in force";
    EXPECT_EQ(s.bars[1], song->bars[1]);
    EXPECT_EQ(s.bars[0]->notes, song->bars[0]->notes);
    // The given song is never touched.
    EXPECT_EQ(song->bars[0]->chordBars.size(), 2);
}

TEST(HarmonyState, TheSentenceCountsChangedAndClearedBarsAgainstTheGivenSong) {
    // Bar 0 had "Am", bar 1 had no chord.
    const struct Case {
        const char* name;
        std::function<void(HarmonyDialogState&)> edit;
        int changed;
        int cleared;
    } cases[] = {
        {"set over a chord", [](HarmonyDialogState& s) { s.setzeAkkord(0, QStringLiteral("C")); }, 1, 0},
        {"set the same chord", [](HarmonyDialogState& s) { s.setzeAkkord(0, QStringLiteral("Am")); }, 0, 0},
        {"set into an empty bar", [](HarmonyDialogState& s) { s.setzeAkkord(1, QStringLiteral("F")); }, 1, 0},
        {"remove a chord the song had",
         [](HarmonyDialogState& s) {
             // The counts compare the end result with the given song and ignore the steps between.
             // Am became C and then nothing, so the bar counts once as cleared and not as changed.
             s.setzeAkkord(0, QStringLiteral("C"));
             s.leereAkkord(0);
         },
         0, 1},
        {"set and remove in a bar that was empty",
         [](HarmonyDialogState& s) {
             s.setzeAkkord(1, QStringLiteral("F"));
             s.leereAkkord(1);
         },
         0, 0},
        {"both",
         [](HarmonyDialogState& s) {
             // Bar 0 loses its Am and counts as cleared. Bars 1 and 2 had no chord and gain one
             // each, so they count as changed: 2 and 1.
             s.leereAkkord(0);
             s.setzeAkkord(1, QStringLiteral("F"));
             s.setzeAkkord(2, QStringLiteral("G"));
         },
         2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StateFixture f;
        SongPtr song = cMajorSong();
        // Songs and bars are edited by copying: the list is copied, one entry is replaced, and a
        // new song is made around it. Am is thus part of the song the state is given, a starting
        // point and not an edit.
        QList<BarPtr> bars = song->bars;
        bars[0] = bars[0]->copyWith({.chordBars = QList<ChordBar>{block("Am", 0, 4)}});
        song = song->copyWith({.bars = bars});
        HarmonyDialogState st(song, f.settings, nullptr);
        c.edit(st);
        const HarmonyDialogState::Changes ch = st.changes();
        EXPECT_EQ(ch.changed, c.changed);
        EXPECT_EQ(ch.cleared, c.cleared);
    }
}

TEST(HarmonyState, TheSentenceNamesKeyChordsAndClearedBarsInEnglishAndGerman) {
    StateFixture f;
    SongPtr song = cMajorSong({.keyName = QStringLiteral("a-Moll")});
    QList<BarPtr> bars = song->bars;
    bars[0] = bars[0]->copyWith({.chordBars = QList<ChordBar>{block("Am", 0, 4)}});
    bars[1] = bars[1]->copyWith({.chordBars = QList<ChordBar>{block("Dm", 0, 4)}});
    song = song->copyWith({.bars = bars});
    HarmonyDialogState st(song, f.settings, nullptr);
    // The guess is looked up in the state's own list so that it brings the analysed signature with
    // it. The fallback with a bare name keeps the test running if the list has no C-Dur.
    const KeyGuess cMajor = [&] {
        for (const KeyGuess& k : st.tonarten())
            if (k.keyName == QStringLiteral("C-Dur")) return k;
        return KeyGuess{.keyName = QStringLiteral("C-Dur")};
    }();
    st.waehleTonart(cMajor);
    st.leereAkkord(0);
    st.setzeAkkord(2, QStringLiteral("G"));
    EXPECT_EQ(st.wirkungsSatz(CvStrings(AppLanguage::en), true),
              QStringLiteral(
                  "Apply will write: key C major, 1 chord, 1 bar is cleared. The notes are not touched."));
    // The second chord and the second cleared bar move both counts to 2 and so ask for the plural
    // forms. Cleared bars are not part of the chord count.
    st.setzeAkkord(3, QStringLiteral("C"));
    st.leereAkkord(1);
    EXPECT_EQ(
        st.wirkungsSatz(CvStrings(AppLanguage::de), false),
        QStringLiteral("Übernehmen schreibt: Tonart C-Dur, 2 Akkorde, 2 Takte werden geleert. An den Noten "
                       "ändert sich nichts."));
}

TEST(HarmonyState, ARemovedBarStaysEmptyWhenFillingUntilACandidateIsSetAgain) {
    StateFixture f;
    HarmonyDialogState st(cMajorSong(), f.settings, nullptr);
    ASSERT_EQ(st.akkorde().size(), 4);
    // Bar 1 is set and then removed so that the state records it as cleared, even though the given
    // song had no chord there. Filling skips the bars on that record.
    st.setzeAkkord(1, QStringLiteral("F"));
    st.leereAkkord(1);
    EXPECT_TRUE(st.geleerteTakte().contains(1));
    st.fuelleLeere();
    const Song& s = *st.song();
    for (int bar : {0, 2, 3}) {
        ASSERT_EQ(s.bars[bar]->chordBars.size(), 1) << bar;
        EXPECT_EQ(s.bars[bar]->chordBars[0].chord, st.empfehlung(bar).value()) << bar;
        EXPECT_EQ(s.bars[bar]->chordBars[0].lengthBeats, 4);
    }
    EXPECT_TRUE(s.bars[1]->chordBars.isEmpty());
    EXPECT_TRUE(s.bars[4]->chordBars.isEmpty()) << "a bar without notes has no candidates";
    EXPECT_FALSE(st.hoerAkkord(1)) << "a removed bar previews without a chord";

    // Setting a chord takes the bar off the cleared record. After another removal and setting, the
    // fill finds Dm in place and leaves it.
    st.setzeAkkord(1, QStringLiteral("Dm"));
    EXPECT_FALSE(st.geleerteTakte().contains(1));
    st.leereAkkord(1);
    st.setzeAkkord(1, QStringLiteral("Dm"));
    st.fuelleLeere();
    EXPECT_EQ(chordTexts(*st.song()->bars[1]), QList<QString>{QStringLiteral("Dm")})
        << "existing chords stay";
}

TEST(HarmonyState, OneBarRepeatsShowWhatTheyRepeatAndFillNeverTouchesThem) {
    StateFixture f;
    // Bar 1 is a one-bar repeat with notes but no chord block of its own. Its chord is the C of
    // bar 0, which currentChord and hoerAkkord both report.
    const SongPtr song = Song::make({.bars = {tunedBar({60, 64, 67, 72}, {block("C", 0, 4)}),
                                              tunedBar({60, 64, 67, 64}, {}, Bar{.repeatPrevBar = true}),
                                              tunedBar({65, 69, 72, 69}), tunedBar({67, 71, 74, 71})}});
    HarmonyDialogState st(song, f.settings, nullptr);
    EXPECT_TRUE(st.zeilenIndizes().contains(1));
    EXPECT_EQ(st.currentChord(1), QStringLiteral("C"));
    EXPECT_EQ(st.hoerAkkord(1), QStringLiteral("C"));

    st.fuelleLeere();
    // An empty chord list alone must not make a bar eligible for filling: this one has no block
    // but already sounds C through the repeat. Bar 2 has no chord and is no repeat, so it is
    // filled.
    EXPECT_EQ(st.song()->bars[1], song->bars[1]) << "fill leaves the repeat alone";
    EXPECT_FALSE(st.song()->bars[2]->chordBars.isEmpty());

    st.leereAkkord(1);
    EXPECT_TRUE(st.song()->bars[1]->repeatPrevBar) << "removing leaves it repeating";
    EXPECT_EQ(st.currentChord(1), QStringLiteral("C")) << "and it still sounds the chord it repeats";

    st.setzeAkkord(1, QStringLiteral("Am"));
    EXPECT_FALSE(st.song()->bars[1]->repeatPrevBar) << "a real chord makes it an ordinary bar";
    EXPECT_EQ(chordTexts(*st.song()->bars[1]), QList<QString>{QStringLiteral("Am")});
}

TEST(HarmonyState, WithoutMatchingTheFirstCandidateIsTheRecommendationAndNothingIsBetter) {
    StateFixture f;
    HarmonyDialogState st(cMajorSong(), f.settings, nullptr);
    st.schalteKette();
    ASSERT_FALSE(st.kette());
    // Candidates are keyed by bar index. With matching off, the recommendation is the first entry
    // of the bar's own list, sorting returns the order unchanged, and no bar reports a deviation.
    for (auto it = st.akkorde().cbegin(); it != st.akkorde().cend(); ++it) {
        EXPECT_EQ(st.empfehlung(it.key()), it.value().first().chord);
        EXPECT_EQ(st.sortiert(it.key(), it.value()), it.value());
        EXPECT_FALSE(st.weichtAb(it.key()));
    }
    EXPECT_FALSE(st.empfehlung(4)) << "no candidates, no recommendation";
}

TEST(HarmonyState, WithMatchingTheProgressionsChordLeadsTheRow) {
    StateFixture f;
    HarmonyDialogState st(cMajorSong(), f.settings, nullptr);
    ASSERT_TRUE(st.kette());
    for (const ProgressionStep& step : st.verlauf()) {
        const QList<ChordGuess> candidates = st.akkorde().value(step.barIndex);
        const QList<ChordGuess> sorted = st.sortiert(step.barIndex, candidates);
        // Calling first() on an empty list is undefined, so the list is checked before its leading
        // chord is compared.
        ASSERT_FALSE(sorted.isEmpty());
        EXPECT_EQ(sorted.first().chord, step.chord);
        EXPECT_EQ(st.empfehlung(step.barIndex), step.chord);
        // The row's deviation mark has to agree with the progression step, which knows whether its
        // chord differs from the local choice for that bar.
        EXPECT_EQ(st.weichtAb(step.barIndex), step.differsFromLocal());
        // Every candidate is still there, once.
        for (const ChordGuess& g : candidates)
            EXPECT_EQ(std::count(sorted.begin(), sorted.end(), g), 1);
    }
}

TEST(HarmonyState, ChoosingAnotherKeyKeepsTheSetChordsAndReplacesTheCandidates) {
    StateFixture f;
    const SongPtr song = cMajorSong();
    HarmonyDialogState st(song, f.settings, nullptr);
    ASSERT_GE(st.tonarten().size(), 2);
    st.setzeAkkord(0, QStringLiteral("C"));
    st.leereAkkord(2);
    // This snapshot holds the edits made so far. Choosing a key leaves the working song as it is
    // and keeps bar 2 on the cleared record, while the candidates are guessed anew for the new
    // key.
    const SongPtr edited = st.song();
    const KeyGuess other = st.tonarten()[1];
    st.waehleTonart(other);
    EXPECT_EQ(st.tonart()->keyName, other.keyName);
    EXPECT_EQ(st.song(), edited);
    EXPECT_TRUE(st.geleerteTakte().contains(2));
    EXPECT_EQ(st.akkorde(), guessChordsForBars(soundingBars(*edited), other, false));
    // The chosen key enters the song in ergebnisSong; the working song still equals the snapshot
    // at this point. Name, sharps and flats are taken from the same guess.
    EXPECT_EQ(st.ergebnisSong()->keyName, other.keyName);
    EXPECT_EQ(st.ergebnisSong()->keySigSharps, other.sharps);
    EXPECT_EQ(st.ergebnisSong()->keySigFlats, other.flats);
}

TEST(HarmonyState, TheSeventhsSwitchIsStoredAndChangesTheCandidates) {
    StateFixture f;
    HarmonyDialogState st(cMajorSong(), f.settings, nullptr);
    ASSERT_FALSE(f.settings.settings().harmonySevenths);
    st.schalteSeptimen();
    EXPECT_TRUE(f.settings.settings().harmonySevenths);
    EXPECT_EQ(st.akkorde(), guessChordsForBars(soundingBars(*st.song()), *st.tonart(), true));
    // The comparison above would also pass if the sevenths flag had no effect on the guesses. One
    // candidate with a 7 in its name, in whichever bar, shows that it has.
    bool anySeventh = false;
    for (const auto& list : st.akkorde())
        for (const ChordGuess& g : list)
            anySeventh = anySeventh || g.chord.contains(u'7');
    EXPECT_TRUE(anySeventh);
    // A later opening starts with the stored switch.
    HarmonyDialogState again(cMajorSong(), f.settings, nullptr);
    EXPECT_TRUE(again.septimen());
}

TEST(HarmonyState, HiddenBarsAreNeitherListedNorCounted) {
    StateFixture f;
    // Bars 0 and 4 are visible with notes, 1 is hidden with notes, 2 is hidden and empty, 3 is
    // visible and empty. Rows keep their song indices, 0 and 4, and bar 3 alone counts as skipped.
    const SongPtr song =
        Song::make({.bars = {tunedBar({60, 64, 67, 72}), tunedBar({65, 69}, {}, Bar{.hidden = true}),
                             Bar::make({.hidden = true}), Bar::make(), tunedBar({67, 71, 74})}});
    HarmonyDialogState st(song, f.settings, nullptr);
    EXPECT_EQ(st.zeilenIndizes(), (QList<int>{0, 4}));
    EXPECT_EQ(st.uebersprungeneTakte(), 1);
}

TEST(HarmonyState, DoubtsReadAsTheirKindSays) {
    const CvStrings en(AppLanguage::en);
    EXPECT_EQ(HarmonyDialogState::zweifelText(en, {KeyDoubtKind::parallelKeys, QStringLiteral("C-Dur"),
                                                   QStringLiteral("a-Moll"), std::nullopt}),
              QStringLiteral(
                  "C-Dur and a-Moll share the same key signature. Which one applies depends on where the "
                  "music comes to rest: the ending and the long notes."));
    EXPECT_EQ(
        HarmonyDialogState::zweifelText(en, {KeyDoubtKind::oneToneApart, QStringLiteral("C-Dur"),
                                             QStringLiteral("G-Dur"), QStringLiteral("Fis")}),
        QStringLiteral("C-Dur and G-Dur differ in a single note: Fis. As long as it does not appear, both "
                       "remain possible."));
    // Absent names are inserted as empty text, which is why the expected sentence starts with a
    // blank and has two blanks in a row.
    EXPECT_EQ(HarmonyDialogState::zweifelText(
                  en, {KeyDoubtKind::oneToneApart, std::nullopt, std::nullopt, std::nullopt}),
              QStringLiteral(
                  " and  differ in a single note: . As long as it does not appear, both remain possible."));
    EXPECT_EQ(HarmonyDialogState::zweifelText(en, {KeyDoubtKind::littleMaterial}),
              QStringLiteral("There is too little material for a reliable answer."));
}

// ---------------------------------------------------------------------------------------------
// Listening, through the engine on fake devices

TEST(HarmonyPreview, ListeningPlaysTheChordWithTheNotesAsSwitchedAndStopsWithTheState) {
    test::EngineRig rig;
    AudioEngine& engine = *rig.engine;
    StateFixture f;
    // The notes switch is static, so it outlives a single state. Its value is saved here and put
    // back at the end to keep this test from influencing others in the same process.
    const bool before = HarmonyDialogState::mitNoten();
    {
        HarmonyDialogState st(cMajorSong(), f.settings, &engine);
        ASSERT_TRUE(st.hasPreview());
        const QList<int> chordKeys = engine.chordPreviewKeys(QStringLiteral("F"));
        const QSet<int> chord(chordKeys.begin(), chordKeys.end());

        HarmonyDialogState::setMitNoten(false);
        st.hoere(1, QStringLiteral("F"));
        EXPECT_EQ(engine.auditionHeld(), chord);

        HarmonyDialogState::setMitNoten(true);
        st.hoere(1, QStringLiteral("F"));
        // Bar 1 holds 65, 69, 72 and 69 at beats 0 to 3. Right after the call the 65 at beat 0 is
        // held along with the chord; the later notes have not started.
        EXPECT_EQ(engine.auditionHeld(), chord + QSet<int>{65}) << "the chord and the bar's first note";

        // Removing plays the bar without a chord: its notes only, or nothing.
        st.leereAkkord(1);
        // leereAkkord starts the preview itself, without a call to hoere. With notes on, 65 is
        // left; with notes off, nothing is. Either way the chord heard before has been released.
        EXPECT_EQ(engine.auditionHeld(), QSet<int>{65});
        HarmonyDialogState::setMitNoten(false);
        st.leereAkkord(1);
        EXPECT_TRUE(engine.auditionHeld().isEmpty());

        st.hoere(9, QStringLiteral("C")); // past the end
        EXPECT_TRUE(engine.auditionHeld().isEmpty());
        st.hoere(0, st.hoerAkkord(0)); // the suggestion, as nothing is set
        EXPECT_FALSE(engine.auditionHeld().isEmpty());
    }
    // The state is destroyed at the end of the inner scope while a chord is held. The engine lives
    // on in the rig, so the test can see that the sound was released.
    EXPECT_TRUE(engine.auditionHeld().isEmpty()) << "nothing keeps sounding after the dialog";
    HarmonyDialogState::setMitNoten(before);
}
